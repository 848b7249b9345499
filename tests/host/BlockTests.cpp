/*
 * Every test runs once for each Setup from allSetups(), and each TEST_P picks the float or double
 * version of its template from the setup's doublePrecision. Each template loads fresh instances
 * prepared at 48 kHz with 512-sample blocks and builds its input with programme. It then switches
 * modes with setMode and renders through render. The monitor test loads two instances, so its
 * normal and monitored outputs come from processors that have seen the same input from the same
 * start.
 */
#include <HostedPlugin.h>

#include <Modes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Block processing through the built plug-ins, as a host drives it: both formats, both
// precisions, mono and stereo.
using namespace hosted;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    class HostedBlockTest : public testing::TestWithParam<Setup>
    {
    protected:
        // Each caller asserts the instance is non-null before using it.
        std::unique_ptr<juce::AudioPluginInstance> loadPrepared() { return hosted::loadPrepared (GetParam(), sampleRate, blockSize); }

        template <typename Sample>
        void outputStaysNearFullScaleAndNormal();

        template <typename Sample>
        void monitorDividesByTheDrive();

        template <typename Sample>
        void enableOffPassesInputThrough();
    };

    template <typename Sample>
    void HostedBlockTest::outputStaysNearFullScaleAndNormal()
    {
        // Half a decibel above full scale is a gain of about 1.0593.
        const auto ceiling = juce::Decibels::decibelsToGain (0.5);
        auto plugin = loadPrepared();
        ASSERT_NE (plugin, nullptr);
        const auto input = programme<Sample> (sampleRate, GetParam().numChannels, 1.5);
        // The input peaks at most at 1, so the ceiling bounds what the chain adds rather than what
        // the input brings.
        ASSERT_LE (input.getMagnitude (0, input.getNumSamples()), (Sample) 1);

        for (const auto& mode : allModes)
        {
            // The same instance renders every mode and Level in turn, so each render starts from
            // the state the previous one left.
            for (const auto level : { 0.0f, 0.5f, 1.0f })
            {
                SCOPED_TRACE (std::string (mode.name) + ", Level " + std::to_string (level));
                setMode (*plugin, mode, level);
                const auto output = render (*plugin, input, blockSize);

                EXPECT_LE (output.getMagnitude (0, output.getNumSamples()), (Sample) ceiling);

                for (int channel = 0; channel < output.getNumChannels(); ++channel)
                {
                    const auto* samples = output.getReadPointer (channel);
                    // Subnormals, infinities and NaN all count as bad; only normal values and zero
                    // pass.
                    const auto bad = std::find_if (samples, samples + output.getNumSamples(), [] (Sample sample)
                                                   { return std::fpclassify (sample) != FP_NORMAL && std::fpclassify (sample) != FP_ZERO; });

                    ASSERT_EQ (bad, samples + output.getNumSamples()) << "channel " << channel << ", sample " << (bad - samples) << " is " << *bad;
                }
            }
        }
    }

    template <typename Sample>
    void HostedBlockTest::monitorDividesByTheDrive()
    {
        auto normal = loadPrepared();
        auto monitored = loadPrepared();
        ASSERT_TRUE (normal != nullptr && monitored != nullptr);
        const auto input = programme<Sample> (sampleRate, GetParam().numChannels, 1.5);

        for (const auto& mode : allModes)
        {
            // A mode that already monitors would be compared with itself.
            if (mode.monitor)
                continue;

            for (const auto level : { 0.5f, 1.0f })
            {
                SCOPED_TRACE (std::string (mode.name) + ", Level " + std::to_string (level));
                setMode (*normal, mode, level);
                // Same mode and Level, with only Monitor forced on.
                setMode (*monitored, { mode.name, mode.turbo, mode.safe, true }, level);
                // The drive spans 18 dB across Level: 9 dB at 0.5 is a gain of about 2.818, and 18
                // dB at 1.0 is about 7.943.
                const auto drive = juce::Decibels::decibelsToGain (level * 18.0);

                const auto expected = render (*normal, input, blockSize);
                const auto actual = render (*monitored, input, blockSize);

                for (int channel = 0; channel < expected.getNumChannels(); ++channel)
                {
                    for (int i = 0; i < expected.getNumSamples(); ++i)
                    {
                        const auto divided = (double) expected.getSample (channel, i) / drive;
                        // The tolerance is relative to the divided value, so an exact zero must be
                        // matched exactly.
                        ASSERT_NEAR (actual.getSample (channel, i), divided, 2.5e-7 * std::abs (divided)) << "channel " << channel << ", sample " << i;
                    }
                }
            }
        }
    }

    template <typename Sample>
    void HostedBlockTest::enableOffPassesInputThrough()
    {
        auto plugin = loadPrepared();
        ASSERT_NE (plugin, nullptr);
        const auto input = programme<Sample> (sampleRate, GetParam().numChannels, 0.5);

        setMode (*plugin, allModes[7], 1.0f);
        // This render leaves state in the chain, so the next one shows that Enable off passes the
        // input through rather than any leftover output.
        render (*plugin, input, blockSize);
        setParameter (*plugin, "Enable", 0.0f);
        const auto output = render (*plugin, input, blockSize);

        // memcmp compares bytes, so any rounding, or a zero of the other sign, fails.
        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            EXPECT_EQ (std::memcmp (output.getReadPointer (channel), input.getReadPointer (channel), sizeof (Sample) * (size_t) input.getNumSamples()), 0)
                << "channel " << channel;
    }
}

// A sanity bound for gross errors on programme peaking at 0 dBFS, in every mode and at
// every Level; not a statement about the chains' exact ceilings.
TEST_P (HostedBlockTest, OutputStaysWithinHalfADecibelOfFullScaleAndIsNormal)
{
    if (GetParam().doublePrecision)
        outputStaysNearFullScaleAndNormal<double>();
    else
        outputStaysNearFullScaleAndNormal<float>();
}

TEST_P (HostedBlockTest, MonitorDividesTheOutputByTheDrive)
{
    if (GetParam().doublePrecision)
        monitorDividesByTheDrive<double>();
    else
        monitorDividesByTheDrive<float>();
}

TEST_P (HostedBlockTest, EnableOffPassesTheInputThroughBitForBit)
{
    if (GetParam().doublePrecision)
        enableOffPassesInputThrough<double>();
    else
        enableOffPassesInputThrough<float>();
}

// ValuesIn makes one instance of the suite per setup, and setupName names each one.
INSTANTIATE_TEST_SUITE_P (BuiltPlugin, HostedBlockTest, testing::ValuesIn (allSetups()), setupName);
