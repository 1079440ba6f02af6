#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VX::Test
{

// Writes 0x00RRGGBB (or 0xAARRGGBB, alpha ignored) pixels as an opaque PNG, to look at what a
// test saw. False when the file can't be written.
bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

} // namespace VX::Test
