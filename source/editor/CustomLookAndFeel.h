#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's bitmap controls. None of these types keeps an image or any state that
// changes: every call fetches its images from the image cache and draws them unscaled, so
// hovering, pressing, focus or the enabled state never change a pixel.

// The Level fader: a handle and, behind it, a strip of rail reflections that moves more
// slowly than the handle.
struct CustomLookAndFeel final : public juce::LookAndFeel_V4
{
    CustomLookAndFeel();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height,
                                float sliderPos, float minSliderPos, float maxSliderPos,
                                juce::Slider::SliderStyle, juce::Slider&) override;
};

// The four switches: the off frame (upper half) or the on frame (lower half) of their image.
// The image is named by its embedded data and fetched from the cache at each draw.
class SwitchLookAndFeel : public juce::LookAndFeel_V4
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

struct CustomLookAndFeel_EnableBtn final : public SwitchLookAndFeel
{
    CustomLookAndFeel_EnableBtn() noexcept;
};

struct CustomLookAndFeel_TurboBtn final : public SwitchLookAndFeel
{
    CustomLookAndFeel_TurboBtn() noexcept;
};

struct CustomLookAndFeel_SafeBtn final : public SwitchLookAndFeel
{
    CustomLookAndFeel_SafeBtn() noexcept;
};

struct CustomLookAndFeel_MonitorBtn final : public SwitchLookAndFeel
{
    CustomLookAndFeel_MonitorBtn() noexcept;
};

// The update badge: a red disc with a white exclamation mark, drawn from shapes; the
// button's image is ignored.
struct CustomLookAndFeel_NoticationBtn final : public juce::LookAndFeel_V4
{
    void drawImageButton (juce::Graphics&, juce::Image*,
                          int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;
};
