#pragma once

#include <string>

// The update check of the in-process tests asks the address given here. Until a test aims it,
// the address is empty and every check fails at once, without touching the network.
void aimUpdateCheckAt (std::string address);
