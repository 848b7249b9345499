#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the X server shows in a rectangle of the root window, as 0xRRGGBB per pixel, row by
// row: a screenshot independent of any toolkit's own rendering. Empty on failure, with the
// reason in error.
std::vector<std::uint32_t> captureScreen (int x, int y, int width, int height, std::string& error);
