#include "SwitchLookAndFeel.h"

// A switch image holds two frames of the button's size: off above on. The frame goes unscaled
// to the button's top-left corner, whatever box the toggle button asks for.
void SwitchLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float, float, float, float,
                                     bool ticked, bool, bool, bool)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    const auto image = juce::ImageCache::getFromMemory (data, size);
    const auto width = image.getWidth();
    const auto frameHeight = image.getHeight() / 2;
    g.drawImage (image, 0, 0, width, frameHeight, 0, ticked ? frameHeight : 0, width, frameHeight, false);
}
