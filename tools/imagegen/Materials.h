#pragma once

#include <juce_graphics/juce_graphics.h>

// Deterministic surface materials for the Kelvra artwork: every random-looking detail comes
// from a hash of integer coordinates and a fixed seed, so each run draws the same pixels.
namespace kelvra::imagegen
{
// Hash of two integers and a seed, uniform in [0, 1).
float hashNoise (int x, int y, juce::uint32 seed) noexcept;

// Smooth value noise in [0, 1), interpolated between the lattice points of hashNoise.
float valueNoise (float x, float y, juce::uint32 seed) noexcept;

// A w x h tile of brushed steel around the base colour; brushing runs along x, or along y when vertical.
juce::Image makeBrushedMetal (int w, int h, juce::Colour base, float streak, float grain,
                              juce::uint32 seed, bool vertical = false);

// Darkens and lightens patches like old grime and polished wear, inside the given area only.
void applyWear (juce::Image& image, juce::Rectangle<int> area, float amount, juce::uint32 seed);

// Thin, light scratches at seeded places inside the area.
void drawScratches (juce::Graphics& g, juce::Rectangle<float> area, int count, juce::uint32 seed, float alpha);

// A bevel around a rounded rectangle: raised (light top-left, dark bottom-right) or sunk (the reverse).
void drawBevel (juce::Graphics& g, juce::Rectangle<float> r, float corner, float width, bool raised, float strength);

// A cross-head screw seated in a small countersink, turned by a seeded angle.
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, juce::uint32 seed);

// Diagonal hazard stripes in the two colours filling the area, with chipped paint and grime.
void drawHazardStripes (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour light, juce::Colour dark,
                        float stripeWidth, juce::uint32 seed, float wear);

// Gaussian blur of a whole ARGB image, deterministic (the framework's convolution kernel).
juce::Image blurred (const juce::Image& source, float radius);

// A vertical chrome gradient: sky above the horizon line, dark ground below, light rim at the bottom.
juce::ColourGradient chromeGradient (float top, float bottom, float x);
} // namespace kelvra::imagegen
