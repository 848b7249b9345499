#pragma once

#include <TestSignals.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// A stereo test signal cut into consecutive blocks of any size and channel count, in either
// sample type: even channels take its left side, odd channels its right side. The same source
// gives the same samples whatever the block sizes.
class SignalSource
{
public:
    // The demo programme, looped.
    static SignalSource programme (double sampleRate, double peak = 1.0, double seconds = 4.0)
    {
        auto material = std::make_shared<signals::Programme> (signals::makeProgramme (sampleRate, seconds, peak));
        return SignalSource ([material] (int channel, juce::int64 n)
        {
            const auto index = (size_t) (n % (juce::int64) material->left.size());
            return channel % 2 == 0 ? material->left[index] : material->right[index];
        });
    }

    // A steady tone of three partials per side, peaks near `amplitude`.
    static SignalSource tone (double sampleRate, double amplitude)
    {
        return SignalSource ([sampleRate, amplitude] (int channel, juce::int64 n) { return signals::partials (channel % 2, (int) n, sampleRate, amplitude); });
    }

    // Writes the next numSamples samples into the start of every channel of the buffer.
    template <typename Sample>
    void fill (juce::AudioBuffer<Sample>& buffer, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i, ++position)
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, (Sample) sampleAt (channel, position));
    }

    template <typename Sample>
    juce::AudioBuffer<Sample> next (int numChannels, int numSamples)
    {
        juce::AudioBuffer<Sample> buffer (numChannels, numSamples);
        fill (buffer, numSamples);
        return buffer;
    }

    // How many samples per channel the source has given so far.
    juce::int64 getSamplesGiven() const noexcept { return position; }

private:
    explicit SignalSource (std::function<double (int, juce::int64)> generator)
        : sampleAt (std::move (generator))
    {
    }

    std::function<double (int, juce::int64)> sampleAt;
    juce::int64 position = 0;
};
