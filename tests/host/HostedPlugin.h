#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Loads the built deliverables the way a host does.
namespace hosted
{
    enum class Format
    {
        vst3,
        vst2
    };

    const char* nameOf (Format format);

    // Names the format in GoogleTest's output.
    inline void PrintTo (Format format, std::ostream* stream) { *stream << nameOf (format); }
    juce::String pathOf (Format format);

    // The descriptions the format's scanner reports for the built file.
    juce::OwnedArray<juce::PluginDescription> describe (Format format);

    // A new instance of the built plug-in, or a failed test when it cannot be loaded.
    std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate = 48000.0, int blockSize = 512);

    constexpr Format allFormats[] = { Format::vst3, Format::vst2 };
}
