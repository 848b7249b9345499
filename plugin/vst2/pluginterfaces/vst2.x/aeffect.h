// VST2 interface for JUCE's VST2 client and host, taken from Debian's fst.
//
// fst declares the speaker arrangement with a flexible array of speakers, but JUCE's
// host code sizes arrangements as if the struct held eight speakers and writes up to
// eight into it. Declaring it with eight speakers, as the original interface does,
// keeps those writes inside the allocation.
#pragma once

#define VstSpeakerArrangement fstFlexibleSpeakerArrangement
#include <pluginterfaces/fst/aeffectx.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
