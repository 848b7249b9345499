#pragma once

#include <processor/KelvraAudioProcessor.h>

#include <DemoProgramme.h>
#include <Modes.h>

#include <array>
#include <cstddef>
#include <cstring>

// Shared by the block-processing tests: a prepared processor in a chosen layout and mode,
// programme blocks and snapshots of the processor's audio state.
namespace blocks
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    inline void setMode (KelvraAudioProcessor& processor, const Mode& mode, float level)
    {
        *processor.levelParam = level;
        *processor.turboParam = mode.turbo;
        *processor.safeParam = mode.safe;
        *processor.monitorParam = mode.monitor;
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

    // The programme material, cut into consecutive blocks of any size and channel count.
    class ProgrammeSource
    {
    public:
        explicit ProgrammeSource (double peak = 1.0)
            : programme (demo::makeProgramme (sampleRate, 4.0, peak))
        {
        }

        template <typename Sample>
        juce::AudioBuffer<Sample> next (int numChannels, int numSamples)
        {
            juce::AudioBuffer<Sample> buffer (numChannels, numSamples);

            for (int i = 0; i < numSamples; ++i, position = (position + 1) % programme.left.size())
                for (int channel = 0; channel < numChannels; ++channel)
                    buffer.setSample (channel, i, (Sample) (channel % 2 == 0 ? programme.left[position] : programme.right[position]));

            return buffer;
        }

    private:
        demo::Programme programme;
        size_t position = 0;
    };

    // The engine's fields up to the last one; the padding after it carries no state.
    constexpr auto engineStateSize = offsetof (LimiterEngine, useFloor) + sizeof (bool);
    using EngineState = std::array<unsigned char, engineStateSize>;

    inline EngineState engineState (const LimiterEngine& engine)
    {
        EngineState state;
        std::memcpy (state.data(), &engine, engineStateSize);
        return state;
    }

    // Everything a block may change besides the samples.
    struct AudioState
    {
        double peakSmoothed, rmsSmoothed;
        EngineState engine;

        bool operator== (const AudioState& other) const
        {
            return std::memcmp (&peakSmoothed, &other.peakSmoothed, sizeof (double)) == 0
                && std::memcmp (&rmsSmoothed, &other.rmsSmoothed, sizeof (double)) == 0
                && engine == other.engine;
        }
    };

    inline AudioState audioState (const KelvraAudioProcessor& processor)
    {
        return { processor.peakSmoothed, processor.rmsSmoothed, engineState (*processor.engine) };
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
