#pragma once

#include <TestSignals.h>
#include <Modes.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

    // A format, a sample type and a channel layout (mono or stereo) of the built plug-ins.
    struct Setup
    {
        Format format;
        bool doublePrecision;
        int numChannels;
    };

    // "VST3_float_stereo" and the like.
    std::string describe (const Setup& setup);
    inline void PrintTo (const Setup& setup, std::ostream* stream) { *stream << describe (setup); }
    inline std::string setupName (const testing::TestParamInfo<Setup>& info) { return describe (info.param); }

    // Every format with every sample type, stereo and mono.
    std::vector<Setup> allSetups();

    // A plug-in in the setup's layout and precision, prepared as a host prepares it, or null
    // with a failed test.
    std::unique_ptr<juce::AudioPluginInstance> loadPrepared (const Setup& setup, double sampleRate, int blockSize);

    // Sets the parameter with this name as host automation does, or fails the test.
    void setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, float value);

    void setMode (juce::AudioPluginInstance& plugin, const Mode& mode, float level);

    // What a host saves of the plug-in: the plug-in's own chunk through VST2 (a failed test if
    // there is none), the host's whole state document through VST3.
    juce::MemoryBlock savedState (Format format, juce::AudioPluginInstance& plugin);

    // The component state inside a VST3 host's saved document (base64 in its XML), or empty.
    std::string vst3ComponentState (const juce::MemoryBlock& hostState);

    std::string bytesOf (const juce::MemoryBlock& block);

    // Enters or leaves the VST3 module as the system's hosts do: ModuleEntry and ModuleExit
    // on Linux, InitDll and ExitDll on Windows. False when the module has no such entry point
    // or it fails.
    bool enterVst3Module (juce::DynamicLibrary& library);
    bool exitVst3Module (juce::DynamicLibrary& library);

    // The demo programme with its sample peak at exactly 0 dBFS, in the host's sample type.
    template <typename Sample>
    juce::AudioBuffer<Sample> programme (double sampleRate, int numChannels, double seconds)
    {
        const auto source = signals::makeProgramme (sampleRate, seconds, 1.0);
        juce::AudioBuffer<Sample> buffer (numChannels, (int) source.left.size());

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int channel = 0; channel < numChannels; ++channel)
                buffer.setSample (channel, i, (Sample) (channel == 0 ? source.left[(size_t) i] : source.right[(size_t) i]));

        return buffer;
    }

    // Processes the buffer in place in consecutive blocks of blockSize samples (the last may be shorter).
    template <typename Sample>
    void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<Sample>& buffer, int blockSize)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<Sample> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, std::min (blockSize, buffer.getNumSamples() - start));
            plugin.processBlock (block, midi);
        }
    }

    // The plug-in's output for the input, processed in blocks of blockSize samples.
    template <typename Sample>
    juce::AudioBuffer<Sample> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<Sample>& input, int blockSize)
    {
        juce::AudioBuffer<Sample> output;
        output.makeCopyOf (input);
        processInBlocks (plugin, output, blockSize);
        return output;
    }
}
