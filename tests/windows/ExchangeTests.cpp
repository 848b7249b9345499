// The Linux and the Windows build side by side: each build, run on its own system, writes
// the output of both formats on the same programme and the state a host saves into the folder
// named by KELVRA_EXCHANGE_DIR; then each build restores the state the other one saved, and
// the outputs are compared. tests/windows/CMakeLists.txt runs them in that order.

#include <HostedPlugin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

using namespace hosted;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numChannels = 2;
    constexpr double programmeSeconds = 1.0;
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

    // The programme of the build that ran first: the demo programme is made with the system's
    // math library, so that both builds process the very same samples.
    std::optional<juce::AudioBuffer<double>> sharedProgramme()
    {
        const auto file = exchangeFolder().getChildFile ("programme.raw");

        if (! file.existsAsFile() && ! write (programme<double> (sampleRate, numChannels, programmeSeconds), file))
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
// build's math library (MinGW-w64's, over Microsoft's C runtime) is not glibc, and its log10,
// exp, pow, sin and cos round some results differently by an ulp or two. The bounds sit just
// above the largest differences measured, relative to the output's peak: 4.4e-13 in double
// precision, and in single precision 1.5e-8, one float ulp of a sample a quarter of the peak
// (Turbo with Safe, both times; the other chains differ by 2e-15 at most, or not at all).
namespace
{
    constexpr double doubleBound = 1.0e-12;
    constexpr double floatBound = 2.0e-8;

    template <typename Sample>
    std::optional<double> relativeDifference (const juce::String& name)
    {
        const auto linuxOutput = read<Sample> (fileOf ("linux", name), programmeLength());
        const auto windowsOutput = read<Sample> (fileOf ("windows", name), programmeLength());

        if (! linuxOutput || ! windowsOutput)
            return std::nullopt;

        double largest = 0.0, peak = 0.0;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            for (int i = 0; i < programmeLength(); ++i)
            {
                const auto expected = (double) linuxOutput->getSample (channel, i);
                peak = std::max (peak, std::abs (expected));
                largest = std::max (largest, std::abs ((double) windowsOutput->getSample (channel, i) - expected));
            }
        }

        return peak > 0.0 ? std::optional<double> (largest / peak) : std::nullopt;
    }

    std::string decibels (double ratio)
    {
        if (ratio == 0.0)
            return "0 (identical)";

        std::ostringstream text;
        text << std::setprecision (2) << ratio << " (" << std::fixed << std::setprecision (0) << juce::Decibels::gainToDecibels (ratio, -1000.0) << " dB)";
        return text.str();
    }
}

TEST_F (ExchangeTest, OutputOfBothBuildsDiffersByRoundingOnly)
{
    for (const auto doublePrecision : { true, false })
    {
        const auto bound = doublePrecision ? doubleBound : floatBound;

        for (const auto& mode : allModes)
        {
            double largest = 0.0;

            for (const auto format : allFormats)
            {
                for (const auto level : levels)
                {
                    const auto name = outputName (format, doublePrecision, mode, level);
                    const auto difference = doublePrecision ? relativeDifference<double> (name) : relativeDifference<float> (name);
                    ASSERT_TRUE (difference.has_value()) << "missing, short or silent output: " << name;
                    largest = std::max (largest, *difference);
                }
            }

            const auto key = precisionName (doublePrecision) + " " + mode.name;
            std::cout << key << ": largest difference " << decibels (largest) << std::endl;
            RecordProperty (key.replaceCharacter (' ', '_').replaceCharacter ('+', '_').toStdString(), decibels (largest));
            EXPECT_LE (largest, bound) << key;
        }
    }
}
