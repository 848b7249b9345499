#pragma once

#include <juce_graphics/juce_graphics.h>

// Technical lettering drawn as stroked paths: chamfered capitals and the few lower-case
// letters the artwork needs. No system font is involved, so the images do not depend on
// which fonts a machine has installed.
namespace kelvra::imagegen
{
struct LetteringStyle
{
    float strokeWidth = 1.6f; // in units of a 10-unit cap height
    float tracking = 1.8f;    // extra space between letters, same units
    float slant = 0.0f;       // horizontal shear: positive leans the tops to the right
};

// The outline of the text, scaled and placed so that its bounds fill the rectangle exactly.
// Supported characters: A B D E F I K L M N O R S T U V X, a d e l r v, %, and space.
juce::Path makeLettering (const juce::String& text, const LetteringStyle& style, juce::Rectangle<float> bounds);
} // namespace kelvra::imagegen
