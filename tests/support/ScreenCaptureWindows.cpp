#include "ScreenCapture.h"

#include <windows.h>

namespace
{
    BOOL CALLBACK redraw (HWND window, LPARAM)
    {
        RedrawWindow (window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return TRUE;
    }
}

// The screen as Windows' screen device context shows it (under wine, wine's desktop).
std::vector<std::uint32_t> captureScreen (int x, int y, int width, int height, std::string& error)
{
    // Under wine a window's repaints after its first never reach the screen by themselves: the
    // framework defers them to a vertical-blank signal that wine does not give. So the caller's
    // windows, and the children that plug-ins put in them, are redrawn before it looks. (Wine
    // does not pass a redraw of its desktop window on to them.)
    EnumThreadWindows (GetCurrentThreadId(), redraw, 0);

    BITMAPINFO format {};
    format.bmiHeader.biSize = sizeof (format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height; // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;

    auto* screen = GetDC (nullptr);
    auto* memory = CreateCompatibleDC (screen);
    void* bits = nullptr;
    auto* bitmap = CreateDIBSection (screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<std::uint32_t> pixels;

    if (bitmap == nullptr)
    {
        error = "CreateDIBSection failed";
    }
    else
    {
        auto* previous = SelectObject (memory, bitmap);

        if (BitBlt (memory, 0, 0, width, height, screen, x, y, SRCCOPY))
        {
            const auto* first = static_cast<const std::uint32_t*> (bits);
            pixels.assign (first, first + (size_t) width * (size_t) height);

            for (auto& pixel : pixels)
                pixel &= 0xffffffu; // the unused fourth byte
        }
        else
        {
            error = "BitBlt from the screen failed";
        }

        SelectObject (memory, previous);
        DeleteObject (bitmap);
    }

    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return pixels;
}
