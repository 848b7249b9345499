#pragma once

#include <processor/KelvraAudioProcessor.h>

#include <LimiterEngineProbe.h>
#include <Modes.h>
#include <SignalSource.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// Shared by the block-processing tests: a processor in a chosen layout and mode, and
// snapshots of its audio state.
namespace blocks
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    inline void setMode (KelvraAudioProcessor& processor, const Mode& mode, float level)
    {
        const auto& parameters = processor.parameters();
        *parameters.levelParam = level;
        *parameters.turboParam = mode.turbo;
        *parameters.safeParam = mode.safe;
        *parameters.monitorParam = mode.monitor;
    }

    // Gives the processor a bus layout as a host would, including layouts the processor
    // itself refuses: the framework's applyBusLayouts does not ask the processor.
    struct LayoutImposer : juce::AudioProcessor
    {
        static bool impose (juce::AudioProcessor& processor, int numInputs, int numOutputs)
        {
            BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numInputs));
            layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numOutputs));
            return (processor.*(&LayoutImposer::applyBusLayouts)) (layout);
        }
    };

    // The bits of the engine's state, field by field, except the fields named in `except`.
    inline std::vector<std::uint64_t> engineBits (const LimiterEngine& engine, std::initializer_list<std::string> except = {})
    {
        std::vector<std::uint64_t> bits;

        for (const auto& field : kelvra::test::stateFields (engine))
            if (std::find (except.begin(), except.end(), field.name) == except.end())
                for (std::size_t i = 0; i < field.count; ++i)
                    bits.push_back (kelvra::test::bitsOf (field.values[i]));

        return bits;
    }

    // Everything a block may change besides the samples: the smoothed block levels behind the
    // ceiling's floor and the engine's state.
    struct AudioState
    {
        std::uint64_t peakSmoothed, rmsSmoothed;
        std::vector<std::uint64_t> engine;

        bool operator== (const AudioState& other) const
        {
            return peakSmoothed == other.peakSmoothed && rmsSmoothed == other.rmsSmoothed && engine == other.engine;
        }
    };

    inline AudioState audioState (const KelvraAudioProcessor& processor)
    {
        const auto& floor = processor.getLoudnessFloor();
        return { kelvra::test::bitsOf (floor.getSmoothedPeak()), kelvra::test::bitsOf (floor.getSmoothedRms()), engineBits (processor.getEngine()) };
    }

    template <typename Sample>
    bool identical (const juce::AudioBuffer<Sample>& a, const juce::AudioBuffer<Sample>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (Sample) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }
}
