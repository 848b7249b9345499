#pragma once

#include <array>

// The switch settings that choose the engine's chain, with and without Monitor.
struct Mode
{
    const char* name;
    bool turbo, safe, monitor;
};

constexpr Mode allModes[] = {
    { "normal", false, false, false },
    { "Safe", false, true, false },
    { "Turbo", true, false, false },
    { "Turbo+Safe", true, true, false },
    { "normal+Monitor", false, false, true },
    { "Safe+Monitor", false, true, true },
    { "Turbo+Monitor", true, false, true },
    { "Turbo+Safe+Monitor", true, true, true },
};

// The four chains, Monitor off.
constexpr std::array<Mode, 4> chains { allModes[0], allModes[1], allModes[2], allModes[3] };
