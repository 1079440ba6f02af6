#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace GLTest
{

inline uint32_t ReadBe32(const std::vector<uint8_t>& b, std::size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

inline void WriteBe32(std::vector<uint8_t>& b, std::size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

// A TrueType collection of whole font files: the 'ttcf' header, then each font with the offsets
// of its table records moved by where the font now starts.
inline std::vector<uint8_t> MakeCollection(const std::vector<std::vector<uint8_t>>& fonts)
{
    std::vector<uint8_t> out(12 + 4 * fonts.size(), 0);
    WriteBe32(out, 0, 0x74746366);
    WriteBe32(out, 4, 0x00010000);
    WriteBe32(out, 8, uint32_t(fonts.size()));
    for (std::size_t i = 0; i < fonts.size(); ++i)
    {
        while (out.size() % 4)
            out.push_back(0);
        const uint32_t base = uint32_t(out.size());
        WriteBe32(out, 12 + 4 * i, base);
        std::vector<uint8_t> font = fonts[i];
        const uint32_t tables = uint32_t(font[4]) << 8 | font[5];
        for (uint32_t t = 0; t < tables; ++t)
            WriteBe32(font, 12 + 16 * t + 8, ReadBe32(font, 12 + 16 * t + 8) + base);
        out.insert(out.end(), font.begin(), font.end());
    }
    return out;
}

} // namespace GLTest
