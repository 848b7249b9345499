// VST2 interface for JUCE's VST2 client and host, taken from Debian's fst.
#pragma once
#include <pluginterfaces/fst/aeffect.h>
