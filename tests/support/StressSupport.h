#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <sched.h>

#include <cmath>

// Output checks and the network setting shared by the in-process and the host-level stress
// and lifetime tests.
namespace stress
{
    // Takes this thread, and every thread it starts from now on, off the network: in a
    // network namespace of its own no interface is up and no address is reachable. Needs the
    // privilege to create namespaces (root); without it the machine's network stays in use.
    inline bool leaveTheNetwork()
    {
        return ::unshare (CLONE_NEWNET) == 0;
    }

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
