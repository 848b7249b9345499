#pragma once

#include <juce_core/juce_core.h>

// What a file's first bytes and a WAV file's chunks say, read apart from the framework's WAV
// reader: that reader refuses some encodings without saying which, decodes others wrongly,
// and reads a data chunk cut short by the end of the file as silence.
struct WavHeader
{
    juce::String container;              // "WAV", "AIFF" or "FLAC"; empty for anything else
    int formatTag = -1;                  // the format chunk's (in an extensible one, the sub-format's); -1 without one
    int bitsPerSample = 0;               // per sample in the file, as the format chunk gives it
    juce::int64 bytesAfterDataStart = 0; // from the data chunk's first sample to the end of the file

    // PCM of 8, 16, 24 or 32 bits, or 32-bit float: the encodings the framework's reader decodes.
    bool hasReadableEncoding() const;

    // The encoding in a few words, such as "16-bit PCM" or "µ-law".
    juce::String encodingName() const;
};

// Reads the header of the stream from its start.
WavHeader readWavHeader (juce::InputStream& stream);
