// VST2 extended interface: fst declares it together with the basic one.
#pragma once
#include "aeffect.h"
