/*
 * Pins down the processor's saved state chunk: a wrapper with magic bytes, a little-endian length
 * field and XML text ending in a NUL, holding the five parameters and the decibel flag as
 * attributes of one element. The tests check the exact default chunk, the text written for Level,
 * and bit-exact round trips of Level and the switches. A table of hand-made chunks is then
 * replayed twice, with the decibel flag off and on beforehand. For each chunk it checks whether it
 * is applied or refused, the resulting values, and which host notifications the restore sends.
 * Every row starts from the same before state.
 */
#include <processor/KelvraAudioProcessor.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
    // The declaration ends in a space, so the element follows on the same line, as in the default
    // chunk.
    const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?> )";

    // Writes the lowest byte first; for example 300 gives the bytes 0x2c, 0x01, 0, 0.
    void appendLittleEndian (std::string& bytes, uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += (char) ((value >> shift) & 0xff);
    }

    // The binary XML wrapper around a text: "VC2!", the length field, the text, a NUL.
    std::string chunkOf (const std::string& text, std::optional<uint32_t> lengthField = {})
    {
        std::string bytes = "VC2!";
        // By default the length is the text's size without the trailing NUL; a given lengthField
        // lets a row disagree with the text.
        appendLittleEndian (bytes, lengthField.value_or ((uint32_t) text.size()));
        return bytes + text + '\0';
    }

    std::string documentChunk (const std::string& element) { return chunkOf (declaration + element); }

    std::string bytesOf (const juce::MemoryBlock& block)
    {
        // An empty block gives an empty string without reading its data pointer.
        return block.isEmpty() ? std::string() : std::string ((const char*) block.getData(), block.getSize());
    }

    std::string repeated (const std::string& text, int count)
    {
        std::string result;

        for (int index = 0; index < count; ++index)
            result += text;

        return result;
    }

    std::string savedChunk (KelvraAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return bytesOf (block);
    }

    void restoreChunk (KelvraAudioProcessor& processor, const std::string& chunk)
    {
        processor.setStateInformation (chunk.data(), (int) chunk.size());
    }

    uint32_t bitsOf (float value)
    {
        // The bit pattern is compared instead of the float, so -0.0 and 0.0 stay distinct and a
        // NaN equals itself.
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    // Records every parameter change the processor reports to its host.
    struct HostNotifications final : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { indices.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::vector<int> indices;
    };

    // Parameter values as the host sees them (normalised; Level's range is 0 to 1).
    struct Values
    {
        float enable, level, turbo, safe, monitor;
    };

    Values valuesOf (const KelvraAudioProcessor& processor)
    {
        const auto value = [] (const juce::AudioProcessorParameter* parameter) { return parameter->getValue(); };
        return { value (processor.parameters().enableParam), value (processor.parameters().levelParam), value (processor.parameters().turboParam),
                 value (processor.parameters().safeParam), value (processor.parameters().monitorParam) };
    }

    void expectValues (const Values& actual, const Values& expected)
    {
        // Each field is compared exactly and labelled, so one failure names every parameter that
        // differs.
        EXPECT_EQ (actual.enable, expected.enable) << "Enable";
        EXPECT_EQ (actual.level, expected.level) << "Level";
        EXPECT_EQ (actual.turbo, expected.turbo) << "Turbo";
        EXPECT_EQ (actual.safe, expected.safe) << "Safe";
        EXPECT_EQ (actual.monitor, expected.monitor) << "Monitor";
    }

    // Each test gets a fresh processor in its default state.
    class StateChunk : public testing::Test
    {
    protected:
        KelvraAudioProcessor processor;
    };
}

TEST_F (StateChunk, DefaultStateIsTheExact144ByteChunk)
{
    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?> <MYPLUGINSETTINGS dbEnable="1" dbMain="0.0" dbTurbo="0" dbSafe="0" dbMonitor="0" isDecibel="0"/>)";
    // The expected chunk is the 8 header bytes, the text and one terminating NUL, which the next
    // line checks adds up to 144.
    const std::string expected = std::string ("\x56\x43\x32\x21\x87\x00\x00\x00", 8) + text + '\0';
    ASSERT_EQ (expected.size(), 144u);

    // The block is replaced, not appended to.
    juce::MemoryBlock block (1000, true);
    processor.getStateInformation (block);

    EXPECT_EQ (bytesOf (block), expected);
}

TEST_F (StateChunk, LevelTextShowsTheWidenedSinglePrecisionValue)
{
    // Level is written as the float widened to double, so 0.123f shows all the digits of its
    // double value (16 significant here) rather than 0.123; exact binary fractions such as 0.25
    // stay short, and whole numbers keep ".0".
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "0.0" },
        { 1.0f, "1.0" },
        { 0.5f, "0.5" },
        { 0.25f, "0.25" },
        { 0.123f, "0.1230000033974648" },
        { 0.001f, "0.001000000047497451" },
    };

    for (const auto& [level, text] : cases)
    {
        processor.parameters().levelParam->setValueNotifyingHost (level);
        const auto chunk = savedChunk (processor);
        // The quote and the space around the value make sure "0.5" cannot match the start of a
        // longer value such as "0.55".
        EXPECT_NE (chunk.find (std::string (" dbMain=\"") + text + "\" "), std::string::npos) << chunk;
    }
}

TEST_F (StateChunk, LevelRoundTripsBitForBitOnEveryStep)
{
    // Covers all 1001 steps from 0 to 1 in thousandths: save, move the parameter elsewhere,
    // restore, then compare bits with what was stored.
    for (int step = 0; step <= 1000; ++step)
    {
        processor.parameters().levelParam->setValueNotifyingHost ((float) step / 1000.0f);
        const auto stored = processor.parameters().levelParam->get();
        const auto chunk = savedChunk (processor);

        // (step + 500) % 1001 never equals step, so the restore always has to change the value;
        // for example step 600 moves to 99 and step 0 to 500.
        processor.parameters().levelParam->setValueNotifyingHost ((float) ((step + 500) % 1001) / 1000.0f);
        restoreChunk (processor, chunk);

        ASSERT_EQ (bitsOf (processor.parameters().levelParam->get()), bitsOf (stored)) << "step " << step << ": " << chunk;
    }
}

TEST_F (StateChunk, BooleansAndDecibelFlagRoundTripAsExactlyOneOrZero)
{
    KelvraAudioProcessor target;

    // The 32 patterns cover every combination of the four switches (bits 0 to 3) and the decibel
    // flag (bit 4).
    for (int pattern = 0; pattern < 32; ++pattern)
    {
        const auto on = [pattern] (int bit) { return (pattern >> bit) & 1; };

        // "On" is stored as 0.7 so that the chunk has to carry the on/off state, not the raw value.
        juce::AudioParameterBool* switches[] = { processor.parameters().enableParam, processor.parameters().turboParam, processor.parameters().safeParam, processor.parameters().monitorParam };

        for (int index = 0; index < 4; ++index)
            switches[index]->setValueNotifyingHost (on (index) ? 0.7f : 0.0f);

        processor.setDecibel (on (4));

        // The target starts from the opposite state.
        juce::AudioParameterBool* targetSwitches[] = { target.parameters().enableParam, target.parameters().turboParam, target.parameters().safeParam, target.parameters().monitorParam };

        for (int index = 0; index < 4; ++index)
            targetSwitches[index]->setValueNotifyingHost (on (index) ? 0.0f : 1.0f);

        target.setDecibel (! on (4));

        restoreChunk (target, savedChunk (processor));

        SCOPED_TRACE (pattern);
        // Level is at its default of 0 in both processors, so 0 is expected after the restore.
        expectValues (valuesOf (target), { (float) on (0), 0.0f, (float) on (1), (float) on (2), (float) on (3) });
        EXPECT_EQ (target.isDecibel(), on (4) == 1);
    }
}

//==============================================================================
namespace
{
    // Before every row: Enable on, Level 0.25, Turbo on, Safe off, Monitor on.
    constexpr Values before { 1.0f, 0.25f, 1.0f, 0.0f, 1.0f };

    // One table row: a trace name, the raw bytes handed to setStateInformation, and what must hold
    // afterwards.
    struct ChunkRow
    {
        const char* name;
        std::string chunk;
        bool applied;                        // all five parameters set and reported to the host
        Values after;                        // parameter values afterwards (before, when not applied)
        std::optional<bool> decibel = {};    // isDecibel afterwards; none: unchanged
    };

    // Each of its five values differs from before, so applying it shows in every field.
    const std::string fullElement = R"(<MYPLUGINSETTINGS dbEnable="0" dbMain="0.5" dbTurbo="0" dbSafe="1" dbMonitor="0" isDecibel="1"/>)";
    const std::string fullChunk = documentChunk (fullElement);
    constexpr Values fullValues { 0.0f, 0.5f, 0.0f, 1.0f, 0.0f };

    // Applied rows expect all five parameters to be notified and the decibel flag to hold a
    // definite value.
    ChunkRow accepted (const char* name, const std::string& chunk, Values after, bool decibel)
    {
        return { name, chunk, true, after, decibel };
    }

    // A refused row keeps before values and the old decibel flag and expects no notification.
    ChunkRow refused (const char* name, const std::string& chunk)
    {
        return { name, chunk, false, before };
    }

    ChunkRow levelText (const char* name, const char* text, float level)
    {
        // Only dbMain is given: the other parameters keep their before values, but the missing
        // isDecibel is expected to read as false.
        return accepted (name, documentChunk (std::string ("<MYPLUGINSETTINGS dbMain=\"") + text + "\"/>"), { 1.0f, level, 1.0f, 0.0f, 1.0f }, false);
    }

    ChunkRow decibelText (const char* text, bool decibel)
    {
        // Only isDecibel is given, so every parameter keeps its before value; "true", "yes" and
        // "1" read as set.
        return accepted (text, documentChunk (std::string ("<MYPLUGINSETTINGS isDecibel=\"") + text + "\"/>"), before, decibel);
    }

    std::string withByte (std::string chunk, size_t index, char value)
    {
        chunk[index] = value;
        return chunk;
    }

    std::vector<ChunkRow> chunkRows()
    {
        // fullText is the text the length-field rows are measured against.
        const auto fullText = declaration + fullElement;
        // Cut right after dbMain="0.5": the rest of the element is never seen.
        const auto cutLength = (uint32_t) (fullText.find (" dbTurbo"));
        // This head is padded with blanks so that the whole text, closing "/>" included, is
        // exactly 65536 bytes.
        const auto longHead = declaration + R"(<MYPLUGINSETTINGS dbEnable="0")";

        // The tag name matches in any case, but attribute names must match exactly, and unmatched
        // ones change nothing. dbMain is clamped to 0..1, and non-numeric text such as "true"
        // reads as 0. NaN, infinities and values beyond float range leave Level at 0.25. A length
        // field of zero or with its top bit set is refused. A larger one is accepted, and a
        // smaller one cuts the text, so the cut row only ever sees dbEnable and dbMain.
        return {
            accepted ("full element", fullChunk, fullValues, true),
            accepted ("tag in lower case", documentChunk (R"(<mypluginsettings dbEnable="0" dbMain="0.5" dbTurbo="0" dbSafe="1" dbMonitor="0" isDecibel="1"/>)"), fullValues, true),
            accepted ("tag in mixed case", documentChunk (R"(<MyPluginSettings dbEnable="0" dbMain="0.5" dbTurbo="0" dbSafe="1" dbMonitor="0" isDecibel="1"/>)"), fullValues, true),
            accepted ("element without declaration", chunkOf (fullElement), fullValues, true),
            refused ("other tag", documentChunk (R"(<OTHERSETTINGS dbEnable="0" dbMain="0.5" dbTurbo="0" dbSafe="1" dbMonitor="0" isDecibel="1"/>)")),
            accepted ("no attributes", documentChunk ("<MYPLUGINSETTINGS/>"), before, false),
            accepted ("attribute names in other case", documentChunk (R"(<MYPLUGINSETTINGS DBENABLE="0" dbmain="0.5" DbTurbo="0" dbsafe="1" DBMONITOR="0" ISDECIBEL="1"/>)"), before, false),

            decibelText ("true", true),
            decibelText ("yes", true),
            decibelText ("1", true),
            decibelText ("0", false),
            decibelText ("false", false),
            decibelText ("no", false),

            levelText ("dbMain 2", "2", 1.0f),
            levelText ("dbMain -1", "-1", 0.0f),
            levelText ("dbMain with leading blanks", "  0.5", 0.5f),
            levelText ("dbMain true", "true", 0.0f),
            levelText ("dbMain nan", "nan", 0.25f),
            levelText ("dbMain inf", "inf", 0.25f),
            levelText ("dbMain -inf", "-inf", 0.25f),
            levelText ("dbMain beyond float range", "1e39", 0.25f),
            levelText ("dbMain with a ten-digit exponent", "1e1000000000", 0.25f),
            levelText ("dbMain with a long but small exponent", "5e-0000000000001", 0.5f),

            accepted ("dbEnable 0.7", documentChunk (R"(<MYPLUGINSETTINGS dbEnable="0.7"/>)"), { 0.7f, 0.25f, 1.0f, 0.0f, 1.0f }, false),
            accepted ("dbEnable true", documentChunk (R"(<MYPLUGINSETTINGS dbEnable="true"/>)"), { 0.0f, 0.25f, 1.0f, 0.0f, 1.0f }, false),
            accepted ("dbSafe nan, dbMonitor inf", documentChunk (R"(<MYPLUGINSETTINGS dbSafe="nan" dbMonitor="inf"/>)"), before, false),

            refused ("8 bytes", fullChunk.substr (0, 8)),
            refused ("wrong magic byte 0", withByte (fullChunk, 0, 'v')),
            refused ("wrong magic byte 1", withByte (fullChunk, 1, 'c')),
            refused ("wrong magic byte 2", withByte (fullChunk, 2, '3')),
            refused ("wrong magic byte 3", withByte (fullChunk, 3, '?')),
            refused ("length 0", chunkOf (fullText, 0u)),
            refused ("length with top bit set", chunkOf (fullText, 0x80000000u)),
            refused ("length -1", chunkOf (fullText, 0xffffffffu)),
            accepted ("length larger than the data", chunkOf (fullText, (uint32_t) fullText.size() + 1000), fullValues, true),
            accepted ("length smaller than the data", chunkOf (fullText, cutLength), { 0.0f, 0.5f, 1.0f, 0.0f, 1.0f }, false),
            refused ("empty", ""),
            refused ("text that is not XML", chunkOf ("dbEnable=0 dbMain=0.5")),
            refused ("unclosed child", documentChunk (R"(<MYPLUGINSETTINGS dbEnable="0"><child>)")),
            accepted ("text ends at the first NUL", chunkOf (fullText + '\0' + "\xff<<<&#x"), fullValues, true),

            // Texts the framework's reader cannot take safely are refused before it sees them.
            refused ("1,000,000 nested elements", documentChunk (R"(<MYPLUGINSETTINGS dbEnable="0">)" + repeated ("<a>", 1000000))),
            refused ("2,000 nested elements", documentChunk (R"(<MYPLUGINSETTINGS dbEnable="0">)" + repeated ("<a>", 2000) + repeated ("</a>", 2000) + "</MYPLUGINSETTINGS>")),
            refused ("62 children", documentChunk (R"(<MYPLUGINSETTINGS dbEnable="0">)" + repeated ("<a/>", 62) + "</MYPLUGINSETTINGS>")),
            accepted ("30 nested children, comments and references",
                      documentChunk (R"(<MYPLUGINSETTINGS dbEnable="0" dbMain="&#48;.&#x35;&amp;"><!-- kept -->)" + repeated ("<a>", 30) + "&lt;&gt;&quot;&apos;" + repeated ("</a>", 30) + "</MYPLUGINSETTINGS>"),
                      { 0.0f, 0.5f, 1.0f, 0.0f, 1.0f }, false),
            refused ("invalid UTF-8 at the end of the text", documentChunk ("<MYPLUGINSETTINGS dbEnable=\"0\" dbMain=\"0.5\xf0")),
            refused ("length cutting a character", chunkOf (declaration + "<MYPLUGINSETTINGS dbEnable=\"0\" note=\"\xf0\x9f\x98\x80\"/>", (uint32_t) declaration.size() + 40)),
            refused ("invalid UTF-8 inside a value", documentChunk ("<MYPLUGINSETTINGS dbEnable=\"0\" dbMain=\"0.5\xff\"/>")),
            refused ("unfinished character reference", documentChunk (R"(<MYPLUGINSETTINGS dbEnable="0" dbMain="&#x)")),
            refused ("processing instruction followed by text", documentChunk (R"(<MYPLUGINSETTINGS dbEnable="0"><?pi?>text</MYPLUGINSETTINGS>)")),
            refused ("entity declared in a DOCTYPE", documentChunk (R"(<!DOCTYPE MYPLUGINSETTINGS [<!ENTITY half "0.5">]><MYPLUGINSETTINGS dbEnable="0" dbMain="&half;"/>)")),
            accepted ("DOCTYPE without entity references", documentChunk (R"(<!DOCTYPE MYPLUGINSETTINGS><MYPLUGINSETTINGS dbEnable="0" dbMain="0.5"/>)"),
                      { 0.0f, 0.5f, 1.0f, 0.0f, 1.0f }, false),
            accepted ("64 KiB text", chunkOf (longHead + std::string (65536 - longHead.size() - 2, ' ') + "/>"), { 0.0f, 0.25f, 1.0f, 0.0f, 1.0f }, false),
            refused ("1 MiB attribute value", documentChunk ("<MYPLUGINSETTINGS dbEnable=\"0\" dbMain=\"0." + std::string (1 << 20, '5') + "\"/>")),
        };
    }
}

// The parameter is the decibel flag before each row, so rows that leave the flag alone can be told
// apart from rows that set it to false.
class StateChunkRows : public testing::TestWithParam<bool>
{
};

TEST_P (StateChunkRows, EachChunkSetsTheParametersAndNotifiesTheHostAsExpected)
{
    const auto decibelBefore = GetParam();

    // One processor serves every row; each row first resets it to the before values.
    KelvraAudioProcessor processor;

    for (const auto& row : chunkRows())
    {
        SCOPED_TRACE (row.name);
        processor.parameters().enableParam->setValueNotifyingHost (before.enable);
        processor.parameters().levelParam->setValueNotifyingHost (before.level);
        processor.parameters().turboParam->setValueNotifyingHost (before.turbo);
        processor.parameters().safeParam->setValueNotifyingHost (before.safe);
        processor.parameters().monitorParam->setValueNotifyingHost (before.monitor);
        processor.setDecibel (decibelBefore);

        HostNotifications host;
        // The listener is attached only around the restore, so the resets above are not counted.
        processor.addListener (&host);
        restoreChunk (processor, row.chunk);
        processor.removeListener (&host);

        expectValues (valuesOf (processor), row.after);
        EXPECT_EQ (processor.isDecibel(), row.decibel.value_or (decibelBefore));
        // An applied chunk notifies all five parameters once each, in index order, even those
        // whose value did not change; a refused chunk notifies none.
        const auto expectedNotifications = row.applied ? std::vector<int> { 0, 1, 2, 3, 4 } : std::vector<int>();
        EXPECT_EQ (host.indices, expectedNotifications);
    }
}

// Runs the whole table twice, with the decibel flag false and then true before each row.
INSTANTIATE_TEST_SUITE_P (DecibelFlagBefore, StateChunkRows, testing::Bool(), testing::PrintToStringParamName());
