#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <sched.h>
#endif

#include <cmath>

// Input, output checks and the network setting shared by the in-process and the host-level
// reliability tests.
namespace stress
{
    // Takes this thread, and every thread it starts from now on, off the network: in a
    // network namespace of its own no interface is up and no address is reachable. Needs the
    // privilege to create namespaces (root) and Linux; elsewhere the machine's network stays
    // in use.
    inline bool leaveTheNetwork()
    {
       #if JUCE_LINUX
        return ::unshare (CLONE_NEWNET) == 0;
       #else
        return false;
       #endif
    }

    // Programme material: two tones and some noise, loud enough that Level drives it hard
    // into the ceilings. The same seed gives the same samples whatever the block size.
    class TestSignal final
    {
    public:
        explicit TestSignal (double sampleRateToUse, juce::int64 seed = 0x4b656c76)
            : sampleRate (sampleRateToUse), noise (seed)
        {
        }

        template <typename Sample>
        void fill (juce::AudioBuffer<Sample>& buffer, int numSamples)
        {
            for (int i = 0; i < numSamples; ++i, ++position)
            {
                const auto t = (double) position / sampleRate;

                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                {
                    const auto tones = 0.3 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)
                                     + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 2750.0 * t + channel);
                    buffer.setSample (channel, i, (Sample) (tones + 0.05 * (noise.nextDouble() * 2.0 - 1.0)));
                }
            }
        }

        juce::int64 position = 0;

    private:
        double sampleRate;
        juce::Random noise;
    };

    template <typename Sample>
    bool isClean (Sample sample)
    {
        const auto kind = std::fpclassify (sample);
        return kind == FP_NORMAL || kind == FP_ZERO;
    }

    // Fails at the first of the first numSamples samples that is NaN, infinite or subnormal.
    template <typename Sample>
    testing::AssertionResult allClean (const juce::AudioBuffer<Sample>& buffer, int numSamples)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < numSamples; ++i)
                if (! isClean (buffer.getSample (channel, i)))
                    return testing::AssertionFailure() << "channel " << channel << " sample " << i << " is " << buffer.getSample (channel, i);

        return testing::AssertionSuccess();
    }
}
