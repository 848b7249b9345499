#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The thirteen interface images of the Kelvra editor, drawn from code.
namespace kelvra::imagegen
{
struct NamedImage
{
    juce::String fileName;
    juce::Image image; // Image::RGB is written as a PNG without alpha, Image::ARGB with it
};

// All thirteen images with the file names that the resource table embeds.
std::vector<NamedImage> drawAllImages();
} // namespace kelvra::imagegen
