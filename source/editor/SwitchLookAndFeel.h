#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A switch's look: the off frame (upper half) or the on frame (lower half) of its two-frame
// image, named by its embedded data and fetched from the image cache at each draw. Hovering,
// pressing, focus or the enabled state never change a pixel.
class SwitchLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    SwitchLookAndFeel (const char* imageData, int imageSize) noexcept
        : data (imageData), size (imageSize)
    {
    }

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const char* data;
    int size;
};
