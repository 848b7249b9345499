/*
 * Checks the single-precision path on blocks made only of subnormal samples. With the processor
 * enabled, at Level 0 and at Level 1, no output sample may be subnormal. With Enable switched off,
 * the output must equal the input exactly. processBlock works in place, so each pass gets its own
 * freshly built input.
 */
#include <processor/KelvraAudioProcessor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // Two channels of 64 samples with alternating signs and magnitudes from one to 64 times the
    // smallest subnormal, so every sample is subnormal.
    juce::AudioBuffer<float> subnormalBlock()
    {
        juce::AudioBuffer<float> buffer (2, 64);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min() * (float) (1 + i));

        return buffer;
    }
}

// Subnormal floats are normal numbers once widened to double, so the engine passes them on;
// a single-precision host must still never get a subnormal from an enabled block.
TEST (SinglePrecision, SubnormalResultsBecomeZeroWhileEnabledAndPassUntouchedWhileDisabled)
{
    KelvraAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;

    const std::pair<float, const char*> levels[] = { { 0.0f, "Level 0" }, { 1.0f, "Level 1" } };

    for (const auto& [level, name] : levels)
    {
        // Enable is left at its default here; only the second part of the test switches it off.
        processor.parameters().levelParam->setValueNotifyingHost (level);
        auto buffer = subnormalBlock();
        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_NE (std::fpclassify (buffer.getSample (channel, i)), FP_SUBNORMAL) << name << ", channel " << channel << " sample " << i;
    }

    processor.parameters().enableParam->setValueNotifyingHost (0.0f);
    auto buffer = subnormalBlock();
    // An unprocessed copy of the same pattern is the reference, because processBlock overwrites
    // buffer.
    const auto input = subnormalBlock();
    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (channel, i), input.getSample (channel, i)) << "Enable off, channel " << channel << " sample " << i;
}
