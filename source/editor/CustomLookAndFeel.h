#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The Level fader's look: a handle and, behind it, a strip of rail reflections that moves more
// slowly than the handle. It keeps no image: every call fetches them from the image cache and
// draws them unscaled, so hovering, pressing or focus never change a pixel.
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
