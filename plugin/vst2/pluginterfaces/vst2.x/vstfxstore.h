// The FXB bank layout that JUCE's VST3 client writes around the state chunk so that a
// VST3 build can open projects saved by the VST2 build. fst has no such header.
// Every field is stored big-endian ("CcnK", size, "FBCh", version, plug-in code, ...);
// the chunk starts 160 bytes into the bank. JUCE includes this file inside a namespace,
// so it includes nothing itself.
#pragma once

struct fxProgram
{
    int chunkMagic;
    int byteSize;
    int fxMagic;
    int version;
    int fxID;
    int fxVersion;
    int numParams;
    char prgName[28];

    union
    {
        float params[1];

        struct
        {
            int size;
            char chunk[8];
        } data;
    } content;
};

struct fxBank
{
    int chunkMagic;
    int byteSize;
    int fxMagic;
    int version;
    int fxID;
    int fxVersion;
    int numPrograms;
    char future[128];

    union
    {
        fxProgram programs[1];

        struct
        {
            int size;
            char chunk[8];
        } data;
    } content;
};

static_assert (sizeof (int) == 4, "the bank's fields are 32 bits wide");
static_assert (sizeof (fxBank) - sizeof (fxProgram) == 156, "the chunk starts 160 bytes into the bank");
