// VST2 interface for JUCE's VST2 client and host, taken from Debian's fst.
//
// fst declares two structs shorter than the interface hosts and plug-ins exchange:
// the speaker arrangement ends in a flexible array where JUCE's host code assumes eight
// speakers, and the pin properties lack their 48 reserved bytes, into which JUCE writes
// the terminator of a full short label. Both are declared here with their full layout.
#pragma once

#define VstSpeakerArrangement fstFlexibleSpeakerArrangement
#define VstPinProperties fstShortPinProperties
#include <pluginterfaces/fst/aeffectx.h>
#undef VstPinProperties
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
};
