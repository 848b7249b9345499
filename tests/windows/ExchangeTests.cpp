// The Linux and the Windows build side by side: each build, run on its own system, writes
// the output of both formats on the same programme and the state a host saves into the folder
// named by KELVRA_EXCHANGE_DIR; then each build restores the state the other one saved, and
// the outputs are compared. tests/windows/CMakeLists.txt runs them in that order.

#include <HostedPlugin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

using namespace hosted;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numChannels = 2;
    constexpr double programmeSeconds = 3.5; // the pieces of makeProgramme
    constexpr float levels[] = { 0.75f, 1.0f };

    // Non-default values, whose chunk has the length of the default one.
    const float savedValues[] = { 0.0f, 0.5f, 1.0f, 1.0f, 1.0f };
    const std::string savedChunkText = R"(<MYPLUGINSETTINGS dbEnable="0" dbMain="0.5" dbTurbo="1" dbSafe="1" dbMonitor="1" isDecibel="0"/>)";

   #if JUCE_WINDOWS
    const juce::String thisBuild = "windows", otherBuild = "linux";
   #else
    const juce::String thisBuild = "linux", otherBuild = "windows";
   #endif

    juce::File exchangeFolder()
    {
        const auto* folder = std::getenv ("KELVRA_EXCHANGE_DIR");
        return folder != nullptr ? juce::File (juce::String::fromUTF8 (folder)) : juce::File();
    }

    juce::File fileOf (const juce::String& build, const juce::String& name)
    {
        return exchangeFolder().getChildFile (build).getChildFile (name);
    }

    juce::String precisionName (bool doublePrecision) { return doublePrecision ? "double" : "float"; }

    juce::String outputName (Format format, bool doublePrecision, const Mode& mode, float level)
    {
        return juce::String (nameOf (format)) + "_" + precisionName (doublePrecision) + "_" + mode.name + "_" + juce::String (level, 2) + ".raw";
    }

    // Samples as raw bytes, channel after channel, in the machine's byte order (both builds
    // run on little-endian x86-64).
    template <typename Sample>
    bool write (const juce::AudioBuffer<Sample>& buffer, const juce::File& file)
    {
        juce::MemoryBlock bytes;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            bytes.append (buffer.getReadPointer (channel), sizeof (Sample) * (size_t) buffer.getNumSamples());

        return file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    template <typename Sample>
    std::optional<juce::AudioBuffer<Sample>> read (const juce::File& file, int numSamples)
    {
        juce::MemoryBlock bytes;

        if (! file.loadFileAsData (bytes) || bytes.getSize() != sizeof (Sample) * (size_t) (numChannels * numSamples))
            return std::nullopt;

        juce::AudioBuffer<Sample> buffer (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            bytes.copyTo (buffer.getWritePointer (channel), (int) (sizeof (Sample) * (size_t) (channel * numSamples)), sizeof (Sample) * (size_t) numSamples);

        return buffer;
    }

    int programmeLength() { return (int) (sampleRate * programmeSeconds); }

    // A piece of the programme: its length and its sample n of a channel.
    struct Piece
    {
        double seconds;
        std::function<double (int channel, int n)> sample;
    };

    // The demo programme, then material of other kinds, each taking the chains another way:
    // steady tones, a sudden jump and a burst out of silence after which the slow detectors
    // recover for a long time, every frequency, input above full scale, a tone that decays
    // through subnormal numbers to zero, and a waveform that holds its level from sample to sample.
    juce::AudioBuffer<double> makeProgramme()
    {
        constexpr double twoPi = 6.283185307179586;
        const auto demo = programme<double> (sampleRate, numChannels, 1.0);
        juce::Random random (0x4b454c56);

        const Piece pieces[] = {
            { 1.0, [&] (int channel, int n) { return demo.getSample (channel, n); } },
            { 0.25, [] (int channel, int n) { return signals::partials (channel, n, sampleRate, 0.5); } },
            // Noise at -30 dBFS, then 27 dB louder.
            { 0.5, [&] (int, int n) { return (n < 12000 ? 0.0316 : 0.708) * (random.nextDouble() * 2.0 - 1.0); } },
            { 0.25, [] (int channel, int n) { return n < 4800 ? 0.0 : signals::partials (channel, n, sampleRate, 1.0); } },
            // A sweep from 20 Hz to 20 kHz at -1 dBFS, a quarter period apart on the two sides.
            { 0.5, [] (int channel, int n)
              {
                  const auto phase = twoPi * 20.0 * 0.5 / std::log (1000.0) * (std::pow (1000.0, n / (0.5 * sampleRate)) - 1.0);
                  return 0.891 * (channel == 0 ? std::sin (phase) : std::cos (phase));
              } },
            // 60 Hz kicks eight times a second, peaking 6 dB above full scale on the left.
            { 0.5, [] (int channel, int n)
              {
                  const auto t = (n % 6000) / sampleRate;
                  return (channel == 0 ? 2.0 : 1.6) * std::sin (twoPi * 60.0 * t) * std::exp (-t / 0.05);
              } },
            // A -80 dBFS tone that falls below the smallest normal number after 0.15 s.
            { 0.25, [] (int, int n) { return 1.0e-4 * std::sin (twoPi * 440.0 * n / sampleRate) * std::exp (-n / 10.2); } },
            // A 100 Hz square wave at -3 dBFS, of opposite polarity on the two sides.
            { 0.25, [] (int channel, int n) { return ((n / 240) % 2 == channel ? 0.708 : -0.708); } },
        };

        std::vector<double> channels[numChannels];

        for (const auto& piece : pieces)
            for (int n = 0; n < (int) (piece.seconds * sampleRate); ++n)
                for (int channel = 0; channel < numChannels; ++channel)
                    channels[channel].push_back (piece.sample (channel, n));

        juce::AudioBuffer<double> buffer (numChannels, (int) channels[0].size());

        for (int channel = 0; channel < numChannels; ++channel)
            std::copy (channels[channel].begin(), channels[channel].end(), buffer.getWritePointer (channel));

        return buffer;
    }

    // The programme of the build that ran first: it is made with the system's math library,
    // so that both builds process the very same samples. A file of another length, left by an
    // earlier version of these tests, is made anew.
    std::optional<juce::AudioBuffer<double>> sharedProgramme()
    {
        const auto file = exchangeFolder().getChildFile ("programme.raw");

        if (auto existing = read<double> (file, programmeLength()))
            return existing;

        if (! write (makeProgramme(), file))
            return std::nullopt;

        return read<double> (file, programmeLength());
    }

    template <typename Sample>
    void writeOutputs (Format format, const juce::AudioBuffer<double>& source)
    {
        juce::AudioBuffer<Sample> input (numChannels, source.getNumSamples());

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < source.getNumSamples(); ++i)
                input.setSample (channel, i, (Sample) source.getSample (channel, i));

        for (const auto& mode : allModes)
        {
            for (const auto level : levels)
            {
                auto plugin = load (format, sampleRate, blockSize);
                ASSERT_NE (plugin, nullptr);
                plugin->setProcessingPrecision (std::is_same_v<Sample, double> ? juce::AudioProcessor::doublePrecision
                                                                                : juce::AudioProcessor::singlePrecision);
                plugin->prepareToPlay (sampleRate, blockSize);
                setMode (*plugin, mode, level);

                const auto name = outputName (format, std::is_same_v<Sample, double>, mode, level);
                ASSERT_TRUE (write (render (*plugin, input, blockSize), fileOf (thisBuild, name))) << name;
            }
        }
    }

    // Gives back what savedState saved, as the format's host does.
    void restoreState (Format format, juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
    {
        if (format == Format::vst2)
            juce::VSTPluginFormat::setChunkData (&plugin, state.getData(), (int) state.getSize(), false);
        else
            plugin.setStateInformation (state.getData(), (int) state.getSize());
    }

    juce::String stateName (Format format) { return juce::String (nameOf (format)) + ".state"; }

    // The plug-in's 144-byte chunk ("VC2!", the text's length, the text and its terminator)
    // with the saved values, as the format carries it.
    bool containsChunk (const juce::MemoryBlock& state, Format format)
    {
        if (format == Format::vst2)
            return state.getSize() == 144 && bytesOf (state).find (savedChunkText) != std::string::npos;

        return vst3ComponentState (state).find (savedChunkText) != std::string::npos;
    }

    class ExchangeTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (exchangeFolder() != juce::File() && exchangeFolder().createDirectory()) << "KELVRA_EXCHANGE_DIR names no folder";
        }
    };
}

TEST_F (ExchangeTest, WritesThisBuildsOutputAndState)
{
    ASSERT_TRUE (exchangeFolder().getChildFile (thisBuild).createDirectory());
    const auto source = sharedProgramme();
    ASSERT_TRUE (source.has_value()) << "cannot read or write the programme";

    for (const auto format : allFormats)
    {
        writeOutputs<float> (format, *source);
        writeOutputs<double> (format, *source);

        auto plugin = load (format);
        ASSERT_NE (plugin, nullptr);

        for (int index = 0; index < 5; ++index)
            plugin->getParameters()[index]->setValueNotifyingHost (savedValues[index]);

        const auto state = savedState (format, *plugin);
        EXPECT_TRUE (containsChunk (state, format)) << nameOf (format) << " state of " << state.getSize() << " bytes";
        ASSERT_TRUE (fileOf (thisBuild, stateName (format)).replaceWithData (state.getData(), state.getSize()));
    }
}

// The state of each format, saved by the other build, restores every parameter here, and
// this build then saves the very same bytes.
TEST_F (ExchangeTest, StateSavedByTheOtherBuildRestores)
{
    for (const auto format : allFormats)
    {
        SCOPED_TRACE (nameOf (format));
        juce::MemoryBlock otherState;
        ASSERT_TRUE (fileOf (otherBuild, stateName (format)).loadFileAsData (otherState));
        ASSERT_TRUE (containsChunk (otherState, format));

        auto plugin = load (format);
        ASSERT_NE (plugin, nullptr);
        restoreState (format, *plugin, otherState);

        for (int index = 0; index < 5; ++index)
            EXPECT_EQ (plugin->getParameters()[index]->getValue(), savedValues[index]) << plugin->getParameters()[index]->getName (100);

        EXPECT_EQ (savedState (format, *plugin), otherState);
    }
}

//==============================================================================
// The two builds' output on the same programme. They differ by rounding only: the Windows
// build's math library (MinGW-w64's, over Microsoft's C runtime) is not glibc, and its log10
// rounds a fifth of its results differently by one or two ulps, its exp, pow, sin and cos
// about one in a thousand by one. All other arithmetic is IEEE's, alike in both builds. The
// bounds follow from that, whatever the programme.
//
// Double precision: a difference reaches the output through the gains, which come from
// detector states in dB. A state that differs is carried on and rounded anew at every sample,
// twice per update, and one ulp of a state changes its gain by ln(10) / 20 of that ulp, which
// for any reduction the engine makes (under 128 dB, as inputs from +100 dBFS on count as
// silence) is at most 15 ulps of the output's peak. So the outputs may drift apart by 30 ulps
// of the peak per sample of a state's memory; the longest memory is the 3.5 s release of the
// Safe chains' limiters, 168 000 samples at 48 kHz: 5 million ulps, 5.6e-10 of a peak near
// full scale. The differences measured stay hundreds of times below that. A constant of the
// engine changed in its eighth digit moves the output by ten to over a thousand times the
// bound, a channel or chain mix-up or a lost state by hundreds of millions of times.
//
// Single precision: the engine computes in double precision and each output sample is rounded
// once to float. Values that differ by far less than half a float ulp round to the same float
// or to neighbours, so the outputs differ by at most one float ulp of the output's peak.
namespace
{
    constexpr double longestMemory = sampleRate * 3.5;
    constexpr double doubleBoundUlps = 30.0 * longestMemory;
    constexpr double floatBoundUlps = 1.0;

    // The largest difference between the two builds' samples, in ulps of the output's peak
    // (in the sample type) and relative to it.
    struct Difference
    {
        double ulps = 0.0, relative = 0.0;
    };

    template <typename Sample>
    std::optional<Difference> differenceOf (const juce::String& name)
    {
        const auto linuxOutput = read<Sample> (fileOf ("linux", name), programmeLength());
        const auto windowsOutput = read<Sample> (fileOf ("windows", name), programmeLength());

        if (! linuxOutput || ! windowsOutput)
            return std::nullopt;

        double largest = 0.0;
        Sample peak = 0;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            for (int i = 0; i < programmeLength(); ++i)
            {
                const auto expected = linuxOutput->getSample (channel, i);
                peak = std::max (peak, std::abs (expected));
                largest = std::max (largest, std::abs ((double) windowsOutput->getSample (channel, i) - (double) expected));
            }
        }

        if (! (peak > 0))
            return std::nullopt;

        const auto ulp = (double) (std::nextafter (peak, std::numeric_limits<Sample>::infinity()) - peak);
        return Difference { largest / ulp, largest / (double) peak };
    }

    std::string describeDifference (const Difference& difference)
    {
        if (difference.ulps == 0.0)
            return "0 (identical)";

        std::ostringstream text;
        text << std::setprecision (2) << difference.ulps << " ulps of the peak, " << difference.relative << " of it ("
             << std::fixed << std::setprecision (0) << juce::Decibels::gainToDecibels (difference.relative, -1000.0) << " dB)";
        return text.str();
    }
}

TEST_F (ExchangeTest, OutputOfBothBuildsDiffersByRoundingOnly)
{
    for (const auto doublePrecision : { true, false })
    {
        const auto bound = doublePrecision ? doubleBoundUlps : floatBoundUlps;

        for (const auto& mode : allModes)
        {
            Difference largest;

            for (const auto format : allFormats)
            {
                for (const auto level : levels)
                {
                    const auto name = outputName (format, doublePrecision, mode, level);
                    const auto difference = doublePrecision ? differenceOf<double> (name) : differenceOf<float> (name);
                    ASSERT_TRUE (difference.has_value()) << "missing, short or silent output: " << name;

                    if (difference->ulps > largest.ulps)
                        largest = *difference;
                }
            }

            const auto key = precisionName (doublePrecision) + " " + mode.name;
            std::cout << key << ": largest difference " << describeDifference (largest) << std::endl;
            RecordProperty (key.replaceCharacter (' ', '_').replaceCharacter ('+', '_').toStdString(), describeDifference (largest));
            EXPECT_LE (largest.ulps, bound) << key;
        }
    }
}
