#include "WavHeader.h"

#include <string_view>

namespace
{
    constexpr int pcmTag = 1;
    constexpr int floatTag = 3;
    constexpr int extensibleTag = 0xfffe;

    juce::String containerOf (juce::InputStream& stream)
    {
        char start[12] = {};
        stream.read (start, sizeof (start));
        const std::string_view id (start, 4), form (start + 8, 4);

        if ((id == "RIFF" || id == "RF64") && form == "WAVE")
            return "WAV";

        if (id == "FORM" && (form == "AIFF" || form == "AIFC"))
            return "AIFF";

        return id == "fLaC" ? "FLAC" : "";
    }

    // The format chunk: tag, channels, rate, bytes per second, block align, bits per sample;
    // an extensible one goes on with its size, valid bits and channel mask, then the
    // sub-format's identifier, whose first two bytes hold the plain format tag.
    void readFormatChunk (juce::InputStream& stream, juce::uint32 length, WavHeader& header)
    {
        header.formatTag = (juce::uint16) stream.readShort();
        stream.skipNextBytes (12);
        header.bitsPerSample = (juce::uint16) stream.readShort();

        if (header.formatTag == extensibleTag && length >= 26)
        {
            stream.skipNextBytes (8);
            header.formatTag = (juce::uint16) stream.readShort();
        }
    }
}

bool WavHeader::hasReadableEncoding() const
{
    return (formatTag == pcmTag && (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32))
        || (formatTag == floatTag && bitsPerSample == 32);
}

juce::String WavHeader::encodingName() const
{
    switch (formatTag)
    {
        case pcmTag:
            return juce::String (bitsPerSample) + "-bit PCM";
        case floatTag:
            return juce::String (bitsPerSample) + "-bit float";
        case 2:
            return "Microsoft ADPCM";
        case 6:
            return "A-law";
        case 7:
            return juce::CharPointer_UTF8 ("\xc2\xb5-law");
        case 0x11:
            return "IMA ADPCM";
        case 0x55:
            return "MPEG layer 3";
        default:
            return "format tag 0x" + juce::String::toHexString (formatTag);
    }
}

WavHeader readWavHeader (juce::InputStream& stream)
{
    WavHeader header;
    stream.setPosition (0);
    header.container = containerOf (stream);

    // Every chunk after the RIFF header: a four-letter identifier, a 32-bit length and its
    // bytes, padded to an even length. An RF64 data chunk's length field is not its length,
    // but its start is all that is kept here.
    while (header.container == "WAV" && stream.getPosition() + 8 <= stream.getTotalLength())
    {
        char id[4] = {};
        stream.read (id, sizeof (id));
        const auto length = (juce::uint32) stream.readInt();
        const auto start = stream.getPosition();

        if (std::string_view (id, 4) == "fmt ")
            readFormatChunk (stream, length, header);
        else if (std::string_view (id, 4) == "data")
            header.bytesAfterDataStart = stream.getTotalLength() - start;

        stream.setPosition (start + length + (length & 1));
    }

    return header;
}
