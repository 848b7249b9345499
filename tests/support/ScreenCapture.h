#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the screen shows in a rectangle (on Linux the X server's root window), as 0xRRGGBB
// per pixel, row by row: a screenshot independent of any toolkit's own rendering. Empty on
// failure, with the reason in error.
std::vector<std::uint32_t> captureScreen (int x, int y, int width, int height, std::string& error);
