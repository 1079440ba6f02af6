// Well-formed UTF-8 as the Unicode standard's table of byte sequences gives it, to hold the
// converters' results against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzref
{

// Length of the well-formed sequence that starts text (0 when it is ill-formed or cut off), and its
// code point.
inline size_t SequenceAt(std::string_view text, char32_t& codePoint)
{
    struct Row
    {
        uint8_t firstLow, firstHigh, secondLow, secondHigh;
        size_t length;
    };
    static constexpr Row kRows[] = {
        {0x00, 0x7F, 0x00, 0x00, 1}, {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
        {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
        {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    if (text.empty())
        return 0;
    const auto byte = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
    for (const Row& row : kRows)
    {
        if (byte(0) < row.firstLow || byte(0) > row.firstHigh)
            continue;
        if (text.size() < row.length)
            return 0;
        if (row.length >= 2 && (byte(1) < row.secondLow || byte(1) > row.secondHigh))
            return 0;
        for (size_t i = 2; i < row.length; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF)
                return 0;
        codePoint = byte(0) & kLeadMask[row.length];
        for (size_t i = 1; i < row.length; ++i)
            codePoint = (codePoint << 6) | (byte(i) & 0x3F);
        return row.length;
    }
    return 0;
}

// The code points of the longest well-formed prefix, and how many bytes it takes.
inline std::u32string DecodePrefix(std::string_view text, size_t& used)
{
    std::u32string out;
    used = 0;
    char32_t codePoint = 0;
    while (const size_t length = SequenceAt(text.substr(used), codePoint))
    {
        out.push_back(codePoint);
        used += length;
    }
    return out;
}

inline std::u16string ToUtf16(std::u32string_view codePoints)
{
    std::u16string out;
    for (char32_t c : codePoints)
    {
        if (c < 0x10000)
        {
            out.push_back(char16_t(c));
            continue;
        }
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
    return out;
}

} // namespace fuzzref
