#include "CustomLookAndFeel.h"

#include <BinaryData.h>

namespace
{
    juce::Image embeddedImage (const char* data, int size)
    {
        return juce::ImageCache::getFromMemory (data, size);
    }

    // Draws the source rectangle unscaled with its top-left corner at (x, y).
    void drawUnscaled (juce::Graphics& g, const juce::Image& image, int x, int y, int sourceY, int width, int height)
    {
        g.drawImage (image, x, y, width, height, 0, sourceY, width, height, false);
    }
}

//==============================================================================
CustomLookAndFeel::CustomLookAndFeel()
{
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffff0000));
    setColour (juce::Slider::thumbColourId, juce::Colour (0xfff2f2f2));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00ffffff));
    setColour (juce::Slider::trackColourId, juce::Colour (0xff000000));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffffff));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff0000));
    // Copies, not links: the on-state colours are the off-state ones swapped.
    setColour (juce::TextButton::buttonOnColourId, findColour (juce::TextButton::textColourOffId));
    setColour (juce::TextButton::textColourOnId, findColour (juce::TextButton::buttonColourId));
}

void CustomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // No track and no background: the window face behind the fader is the rail.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void CustomLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float minSliderPos, float maxSliderPos,
                                               juce::Slider::SliderStyle style, juce::Slider& slider)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    const auto radius = (float) getSliderThumbRadius (slider);

    if (style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V4::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // sliderPos runs from the top of the travel to maxSliderPos, the position of the value 0.
    const auto travel = radius + maxSliderPos;

    if (travel <= 0.0f)
        return;

    // Single precision in this order, truncated toward zero: the positions are part of the
    // artwork's alignment. On the 416-pixel fader the handle moves about 0.76 pixel per
    // pixel of travel and the strip about 0.62, so the reflections lag behind (parallax).
    const auto shadow = embeddedImage (BinaryData::fader_shadow_png, BinaryData::fader_shadow_pngSize);
    const auto shadowHeight = shadow.getHeight();
    const auto shadowTop = (int) (((maxSliderPos - (float) (shadowHeight / 2) - radius) / travel * sliderPos + 60.0f) * 0.76f - radius);
    drawUnscaled (g, shadow, 0, shadowTop, 0, shadow.getWidth(), shadowHeight);

    const auto knob = embeddedImage (BinaryData::fader_knob_png, BinaryData::fader_knob_pngSize);
    const auto knobHeight = knob.getHeight();
    const auto knobTop = (int) ((maxSliderPos - (float) (knobHeight / 2) - radius) / travel * sliderPos - radius);
    drawUnscaled (g, knob, 0, knobTop, 0, knob.getWidth(), knobHeight);
}
