#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's face composed from the embedded images exactly where the editor draws them:
// the background, the dB panel, the readout glyphs, the fader strip and handle, the four switches
// and the word-mark. Used for the contact sheet, so the artwork can be judged as the editor shows it.
namespace kelvra::imagegen
{
struct FaceState
{
    bool enable = true, turbo = false, safe = false, monitor = false;
    bool decibel = true;
    float level = 0.5f; // the readout shows it as the editor does: Level x 18 in dB, else x 100
};

juce::Image drawEditorFace (const FaceState& state);
} // namespace kelvra::imagegen
