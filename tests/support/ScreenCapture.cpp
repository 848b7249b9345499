/*
 * Reads a rectangle of the X root window through Xlib and turns each pixel into 0xRRGGBB using the
 * image's own channel masks, so the result does not depend on how the visual lays out its bits. A
 * new display connection is opened and closed on each call.
 */
#include "ScreenCapture.h"

// Kept apart from the framework's headers: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    // The position of the mask's lowest set bit, e.g. 0xff00 gives 8; a zero mask gives 0.
    int shiftOf (unsigned long mask)
    {
        int shift = 0;

        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }

        return shift;
    }

    std::uint32_t channel (unsigned long pixel, unsigned long mask)
    {
        // Example: pixel 0x123456 with mask 0x00ff00 gives 0x34.
        return (std::uint32_t) ((pixel & mask) >> shiftOf (mask)) & 0xff;
    }
}

std::vector<std::uint32_t> captureScreen (int x, int y, int width, int height, std::string& error)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        error = "cannot open the X display";
        return {};
    }

    std::vector<std::uint32_t> pixels;
    auto* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);

    if (image == nullptr)
    {
        error = "XGetImage failed";
    }
    else
    {
        pixels.reserve ((size_t) (width * height));

        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                const auto pixel = XGetPixel (image, column, row);
                pixels.push_back ((channel (pixel, image->red_mask) << 16) | (channel (pixel, image->green_mask) << 8) | channel (pixel, image->blue_mask));
            }
        }

        // The image and the display are released on every path; on failure pixels stays empty.
        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return pixels;
}
