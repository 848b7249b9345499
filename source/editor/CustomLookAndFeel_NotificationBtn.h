#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The update badge's look: a red disc with a white exclamation mark, drawn from shapes. The
// button's image, overlay and state are ignored.
struct CustomLookAndFeel_NotificationBtn final : public juce::LookAndFeel_V4
{
    void drawImageButton (juce::Graphics&, juce::Image*,
                          int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;
};
