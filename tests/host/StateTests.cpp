/*
 * Checks how the plug-in's state chunk travels in each format: the default chunk's exact bytes,
 * its place inside the VST3 client's VST2-compatible bank, a round trip into a fresh instance, a
 * chunk handed in by the host, and malformed chunks that must leave the defaults in place. chunkOf
 * frames text the way the plug-in does, chunkInside pulls the chunk back out of what a format
 * saves, and giveChunk wraps one the way each format's host delivers it, so every test compares
 * byte strings.
 */
#include <HostedPlugin.h>

#include <gtest/gtest.h>

using namespace hosted;

namespace
{
    // The XML a fresh instance saves; its framed length is pinned at 144 bytes by
    // DefaultStateIsThe144ByteChunk.
    const std::string defaultText = R"(<?xml version="1.0" encoding="UTF-8"?> <MYPLUGINSETTINGS dbEnable="1" dbMain="0.0" dbTurbo="0" dbSafe="0" dbMonitor="0" isDecibel="0"/>)";

    // Frames text as a chunk: the four tag bytes, the text length in four bytes, the text, and one
    // terminating zero byte; 135 bytes of text give 4 + 4 + 135 + 1 = 144 bytes.
    std::string chunkOf (const std::string& text)
    {
        std::string chunk = "VC2!";

        // Lowest byte first, so the length is little-endian, unlike the big-endian bank header
        // fields.
        for (int shift = 0; shift < 32; shift += 8)
            chunk += (char) ((text.size() >> shift) & 0xff);

        return chunk + text + '\0';
    }

    const std::string defaultChunk = chunkOf (defaultText);

    // Reads four bytes at offset as a big-endian unsigned number; offset + 4 must lie within
    // bytes.
    uint32_t bigEndianAt (const std::string& bytes, size_t offset)
    {
        return juce::ByteOrder::bigEndianInt (bytes.data() + offset);
    }

    // Appends value as four bytes, most significant first, the order the VstW and bank headers
    // use.
    void appendBigEndian (std::string& bytes, uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += (char) ((value >> shift) & 0xff);
    }

    // The VST3 client's VST2-compatible container: a 16-byte "VstW" header, then a 160-byte
    // "CcnK"/"FBCh" bank header, then the plug-in's chunk (followed by the client's own data).
    constexpr size_t vstwHeaderSize = 16;
    constexpr size_t bankHeaderSize = 160;
    // 16 + 160 = 176, the offset of the plug-in's chunk within the VST3 component state.
    constexpr size_t chunkOffset = vstwHeaderSize + bankHeaderSize;

    // The component state inside the VST3 host's saved state (base64 in its XML document).
    std::string componentStateOf (juce::AudioPluginInstance& plugin)
    {
        auto component = vst3ComponentState (savedState (Format::vst3, plugin));

        // Records a failure but still returns the empty string, so callers go on and fail at their
        // own comparisons.
        if (component.empty())
            ADD_FAILURE() << "no component state in the host's document";

        return component;
    }

    // The plug-in's own chunk as the format carries it.
    std::string chunkInside (Format format, juce::AudioPluginInstance& plugin)
    {
        // VST2 hands the host the plug-in's chunk as it is.
        if (format == Format::vst2)
            return bytesOf (savedState (format, plugin));

        const auto state = componentStateOf (plugin);

        // Too short to hold the tag and the length field, so the result is empty and fails any
        // comparison with a real chunk.
        if (state.size() < chunkOffset + 8)
            return {};

        // The chunk's own length field says where it ends and the client's trailer begins.
        const auto textLength = juce::ByteOrder::littleEndianInt (state.data() + chunkOffset + 4);
        // Nine bytes beyond the text: four of tag, four of length and the terminating zero; for
        // the default chunk 135 + 9 = 144.
        return state.substr (chunkOffset, 9 + textLength);
    }

    // Hands a chunk to the plug-in the way the format's host does.
    void giveChunk (Format format, juce::AudioPluginInstance& plugin, const std::string& chunk)
    {
        if (format == Format::vst2)
        {
            // Passes the bytes directly to the effect; false marks them as a whole bank rather
            // than one program.
            juce::VSTPluginFormat::setChunkData (&plugin, chunk.data(), (int) chunk.size(), false);
            return;
        }

        // The VstW header as the client writes it: header size 8, version 1, not bypassed.
        std::string state = "VstW";
        appendBigEndian (state, 8);
        appendBigEndian (state, 1);
        appendBigEndian (state, 0);

        std::string bank = "CcnK";
        // The CcnK size counts everything after its first eight bytes: the remaining 152 header
        // bytes plus the chunk, so 152 + 144 = 296 for the default chunk.
        appendBigEndian (bank, (uint32_t) (bankHeaderSize - 8 + chunk.size()));
        bank += "FBCh";
        appendBigEndian (bank, 2);
        bank += "Vuzo";
        appendBigEndian (bank, 0x20606);
        // Zero-pads the header to its last four bytes, which hold the chunk size at offset 156,
        // where the bank test reads it.
        bank.resize (bankHeaderSize - 4, '\0');
        appendBigEndian (bank, (uint32_t) chunk.size());

        // No client trailer follows the chunk here.
        state += bank + chunk;

        // Wraps the bytes in the XML document the framework's VST3 host saves, base64 under
        // IComponent, so setStateInformation takes its usual path.
        juce::XmlElement document ("VST3PluginState");
        document.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (state.data(), state.size()).toBase64Encoding());

        juce::MemoryBlock saved;
        juce::AudioProcessor::copyXmlToBinary (document, saved);
        plugin.setStateInformation (saved.getData(), (int) saved.getSize());
    }

    // Only the plug-in's five parameters, leaving out the VST3 bypass parameter.
    std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> values;

        for (int index = 0; index < 5; ++index)
            values.push_back (plugin.getParameters()[index]->getValue());

        return values;
    }

    class StateFormatTest : public testing::TestWithParam<Format>
    {
    };

    std::string formatName (const testing::TestParamInfo<Format>& info) { return nameOf (info.param); }
}

TEST (Vst3State, ChunkTravelsInTheVst2CompatibleBank)
{
    const auto plugin = load (Format::vst3);
    ASSERT_NE (plugin, nullptr);

    const auto state = componentStateOf (*plugin);
    ASSERT_GE (state.size(), chunkOffset + defaultChunk.size());

    EXPECT_EQ (state.substr (0, 4), "VstW");
    EXPECT_EQ (bigEndianAt (state, 4), 8u);  // header size
    EXPECT_EQ (bigEndianAt (state, 8), 1u);  // header version
    EXPECT_EQ (bigEndianAt (state, 12), 0u); // not bypassed

    const auto bank = state.substr (vstwHeaderSize, bankHeaderSize);
    // The data size stored at the end of the bank header drives the size checks below, so they
    // hold whatever the trailer's length.
    const auto dataSize = bigEndianAt (bank, 156);
    EXPECT_EQ (bank.substr (0, 4), "CcnK");
    EXPECT_EQ (bigEndianAt (bank, 4), bankHeaderSize - 8 + dataSize);
    EXPECT_EQ (bank.substr (8, 4), "FBCh");
    EXPECT_EQ (bigEndianAt (bank, 12), 2u);
    EXPECT_EQ (bank.substr (16, 4), "Vuzo");
    EXPECT_EQ (bigEndianAt (bank, 20), 0x20606u);
    // Nothing follows the bank's declared data; the client's trailer counts within it.
    EXPECT_EQ (state.size(), chunkOffset + dataSize);

    EXPECT_EQ (state.substr (chunkOffset, defaultChunk.size()), defaultChunk);
    // After the chunk the client keeps its own bypass state, ending in its marker.
    EXPECT_EQ (state.substr (state.size() - 15), "JUCEPrivateData");
}

TEST_P (StateFormatTest, DefaultStateIsThe144ByteChunk)
{
    const auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);

    // Confirms chunkOf's framing before it is compared with what the plug-in saved.
    ASSERT_EQ (defaultChunk.size(), 144u);
    EXPECT_EQ (chunkInside (GetParam(), *plugin), defaultChunk);
}

TEST_P (StateFormatTest, SavedStateRestoresEveryParameterInAFreshInstance)
{
    const auto source = load (GetParam());
    const auto target = load (GetParam());
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    // Enable off, Level at a fraction and all three switches on, so every value differs from its
    // default.
    const float values[] = { 0.0f, 0.123f, 1.0f, 1.0f, 1.0f };

    for (int index = 0; index < 5; ++index)
        source->getParameters()[index]->setValueNotifyingHost (values[index]);

    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    const auto sourceChunk = chunkInside (GetParam(), *source);
    // 0.123f written with full double digits; a restored instance must write the same text.
    EXPECT_NE (sourceChunk.find (R"(dbEnable="0" dbMain="0.1230000033974648" dbTurbo="1" dbSafe="1" dbMonitor="1")"), std::string::npos) << sourceChunk;

    // The whole saved block goes to the target, so the format's own state wrapping is exercised as
    // well as the chunk.
    target->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto restored = parameterValues (*target);

    for (int index = 0; index < 5; ++index)
        EXPECT_FLOAT_EQ (restored[(size_t) index], values[index]) << target->getParameters()[index]->getName (100);

    // The restored instance saves the same chunk, so Level came back bit for bit.
    EXPECT_EQ (chunkInside (GetParam(), *target), sourceChunk);
}

TEST_P (StateFormatTest, ChunkFromTheHostSetsTheDecibelFlag)
{
    const auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);

    // Carries isDecibel="1", which a fresh instance writes as 0; saving it back unchanged shows
    // the host's value was kept.
    const auto text = R"(<?xml version="1.0" encoding="UTF-8"?> <MYPLUGINSETTINGS dbEnable="1" dbMain="0.5" dbTurbo="0" dbSafe="0" dbMonitor="0" isDecibel="1"/>)";
    giveChunk (GetParam(), *plugin, chunkOf (text));

    EXPECT_EQ (chunkInside (GetParam(), *plugin), chunkOf (text));
    // dbMain 0.5 arrives as Level at index 1 unchanged.
    EXPECT_EQ (plugin->getParameters()[1]->getValue(), 0.5f);
}

TEST_P (StateFormatTest, HostileChunksChangeNothing)
{
    const auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);

    // Opens the settings element and then a million nested elements that are never closed.
    std::string deep = R"(<?xml version="1.0" encoding="UTF-8"?> <MYPLUGINSETTINGS dbEnable="0">)";

    for (int level = 0; level < 1000000; ++level)
        deep += "<a>";

    // Given in turn to one instance: the deep document, one cut off inside an attribute value and
    // ending in a stray non-ASCII byte, and eight bytes with no text.
    const std::string chunks[] = {
        chunkOf (deep),
        chunkOf ("<MYPLUGINSETTINGS dbEnable=\"0\" dbMain=\"0.5\xf0"),
        std::string (8, '\0'),
    };

    for (const auto& chunk : chunks)
        giveChunk (GetParam(), *plugin, chunk);

    // After all three the parameters still hold their defaults and the instance saves the default
    // chunk.
    EXPECT_EQ (parameterValues (*plugin), (std::vector<float> { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (chunkInside (GetParam(), *plugin), defaultChunk);
}

// Runs every StateFormatTest once per entry of allFormats.
INSTANTIATE_TEST_SUITE_P (BuiltPlugin, StateFormatTest, testing::ValuesIn (allFormats), formatName);
