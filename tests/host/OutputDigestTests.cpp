// The built plug-ins' output, digested sample for sample and compared with the digests of a
// known-good build (output-digests.txt): any change in the arithmetic, in either format or
// precision, mono or stereo, in any chain, changes a digest. When the sound is meant to
// change, the failure message prints the new table for the file.

#include <HostedPlugin.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

using namespace hosted;

namespace
{
    constexpr float levels[] = { 0.0f, 0.5f, 1.0f };

    const char* precisionName (bool doublePrecision) { return doublePrecision ? "double" : "float"; }
    const char* channelsName (int numChannels) { return numChannels == 1 ? "mono" : "stereo"; }

    // 64-bit FNV-1a over the bytes of every output sample, channel by channel.
    class Digest
    {
    public:
        template <typename Sample>
        void add (const juce::AudioBuffer<Sample>& buffer)
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                const auto* bytes = reinterpret_cast<const unsigned char*> (buffer.getReadPointer (channel));

                for (size_t i = 0; i < sizeof (Sample) * (size_t) buffer.getNumSamples(); ++i)
                    value = (value ^ bytes[i]) * 0x100000001b3u;
            }
        }

        std::uint64_t get() const { return value; }

    private:
        std::uint64_t value = 0xcbf29ce484222325u;
    };

    template <typename Sample>
    void processRange (juce::AudioPluginInstance& plugin, juce::AudioBuffer<Sample>& buffer, int start, int end, int blockSize)
    {
        juce::AudioBuffer<Sample> range (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, end - start);
        processInBlocks (plugin, range, blockSize);
    }

    // One run of a fresh instance: half a second at 48 kHz, first in blocks of 512, then in
    // blocks of 61 with a burst of NaN in the middle, then the host restarts it at 44.1 kHz
    // in blocks of 256 for 0.3 s.
    template <typename Sample>
    std::uint64_t digestOfRun (const Setup& setup, const Mode& mode, float level)
    {
        auto plugin = loadPrepared (setup, 48000.0, 512);

        if (plugin == nullptr)
            return 0;

        setMode (*plugin, mode, level);

        auto first = programme<Sample> (48000.0, setup.numChannels, 0.5);

        for (int channel = 0; channel < first.getNumChannels(); ++channel)
            for (int i = 15000; i < 15032; ++i)
                first.setSample (channel, i, std::numeric_limits<Sample>::quiet_NaN());

        processRange (*plugin, first, 0, 12288, 512);
        processRange (*plugin, first, 12288, first.getNumSamples(), 61);

        plugin->releaseResources();
        plugin->prepareToPlay (44100.0, 256);

        auto second = programme<Sample> (44100.0, setup.numChannels, 0.3);
        processInBlocks (*plugin, second, 256);
        plugin->releaseResources();

        Digest digest;
        digest.add (first);
        digest.add (second);
        return digest.get();
    }

    // "<precision> <channels> <mode> <level>", the key of a line of the digest file.
    std::string keyOf (const Setup& setup, const Mode& mode, float level)
    {
        char levelText[8];
        std::snprintf (levelText, sizeof levelText, "%.1f", (double) level);
        return std::string (precisionName (setup.doublePrecision)) + " " + channelsName (setup.numChannels) + " " + mode.name + " " + levelText;
    }

    std::map<std::string, std::uint64_t> recordedDigests()
    {
        std::map<std::string, std::uint64_t> digests;
        std::ifstream file (KELVRA_OUTPUT_DIGESTS);
        std::string line;

        while (std::getline (file, line))
        {
            const auto split = line.rfind (' ');

            if (! line.empty() && line[0] != '#' && split != std::string::npos)
                digests[line.substr (0, split)] = std::stoull (line.substr (split + 1), nullptr, 16);
        }

        return digests;
    }

    class OutputDigest : public testing::TestWithParam<Setup>
    {
    };
}

// Both formats hold the same code, so they share one recorded digest per setting.
TEST_P (OutputDigest, EqualsTheRecordedDigestInEveryModeAndLevel)
{
    const auto recorded = recordedDigests();
    ASSERT_FALSE (recorded.empty()) << "cannot read " << KELVRA_OUTPUT_DIGESTS;

    std::ostringstream actualTable;
    auto mismatches = 0;

    for (const auto& mode : allModes)
    {
        for (const auto level : levels)
        {
            const auto key = keyOf (GetParam(), mode, level);
            const auto actual = GetParam().doublePrecision ? digestOfRun<double> (GetParam(), mode, level)
                                                           : digestOfRun<float> (GetParam(), mode, level);
            char hex[17];
            std::snprintf (hex, sizeof hex, "%016" PRIx64, actual);
            actualTable << key << " " << hex << "\n";

            const auto entry = recorded.find (key);

            if (entry == recorded.end() || entry->second != actual)
                ++mismatches;
        }
    }

    EXPECT_EQ (mismatches, 0) << "the output differs from the recorded digests; this build's digests are:\n" << actualTable.str();
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin, OutputDigest, testing::ValuesIn (allSetups()), setupName);
