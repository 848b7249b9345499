/*
 * Paints the update badge in fixed coordinates, a 24-pixel square from its origin, whatever the
 * button's bounds.
 */
#include "CustomLookAndFeel_NotificationBtn.h"

void CustomLookAndFeel_NotificationBtn::drawImageButton (juce::Graphics& g, juce::Image*, int, int, int, int,
                                                         const juce::Colour&, float, juce::ImageButton&)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    juce::Path shape;
    g.setColour (juce::Colour (0xffff0000));
    shape.addEllipse (0.0f, 0.0f, 24.0f, 24.0f);
    // The white bar and dot span x 10 to 14, centred on the disc's axis at x 12.
    g.fillPath (shape, juce::AffineTransform());

    // Clearing the path keeps the white fill from repainting the disc.
    shape.clear();
    g.setColour (juce::Colour (0xffffffff));
    shape.addRectangle (10.0f, 4.0f, 4.0f, 10.0f);
    shape.addRectangle (10.0f, 17.0f, 4.0f, 4.0f);
    g.fillPath (shape, juce::AffineTransform());
}
