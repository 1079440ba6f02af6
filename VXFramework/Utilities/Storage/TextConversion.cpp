/*
 * Converts text between UTF-16 and UTF-8 one code point at a time, into caller buffers whose
 * capacity is counted in units of the target type. Each converter keeps an input index and an
 * output index and returns both with its result. On any stop, read points at the start of the
 * sequence that was not converted, and none of that sequence has been written. TrailingBytes and
 * IsLegalUTF8 serve only the UTF-8 decoder: the first sizes a sequence from its lead byte, and the
 * second accepts or rejects the whole sequence before any of it is decoded.
 */
#include "VXFramework/Utilities/Storage/TextConversion.h"

#include <cstdint>

namespace VX
{

namespace
{

constexpr char32_t SurrogateHighStart = 0xD800;
constexpr char32_t SurrogateHighEnd = 0xDBFF;
constexpr char32_t SurrogateLowStart = 0xDC00;
constexpr char32_t SurrogateLowEnd = 0xDFFF;

// Number of continuation bytes announced by a lead byte (5-6 byte forms are rejected later).
int TrailingBytes(uint8_t lead)
{
    // Example: lead 0xE2 is not below 0xE0 but is below 0xF0, so it gives 2. ASCII and stray
    // continuation bytes 0x80-0xBF both give 0, and IsLegalUTF8 tells them apart.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// length counts the lead plus its continuation bytes, so leads 0xF8 and up (lengths 5 and 6) fail
// at the first test.
bool IsLegalUTF8(const uint8_t* seq, int length)
{
    if (length > 4)
        return false;
    // Bytes after the second need only the plain continuation range; the second byte is checked
    // below together with the lead-specific limits.
    for (int i = 2; i < length; ++i)
        if (seq[i] < 0x80 || seq[i] > 0xBF)
            return false;
    if (length >= 2)
    {
        // Every lead takes a continuation byte second; some narrow its range further.
        const uint8_t second = seq[1];
        if (second < 0x80 || second > 0xBF)
            return false;
        switch (seq[0])
        {
        case 0xE0: // overlong 3-byte form
            if (second < 0xA0)
                return false;
            break;
        case 0xED: // encoded surrogate
            if (second > 0x9F)
                return false;
            break;
        case 0xF0: // overlong 4-byte form
            if (second < 0x90)
                return false;
            break;
        case 0xF4: // above U+10FFFF
            if (second > 0x8F)
                return false;
            break;
        default:
            break;
        }
    }
    // Lone continuation bytes and overlong 2-byte leads 0xC0, 0xC1; leads past U+10FFFF.
    if (seq[0] >= 0x80 && seq[0] < 0xC2)
        return false;
    // Leads 0xF5-0xF7 would start values past U+10FFFF and are refused here.
    return seq[0] <= 0xF4;
}

} // namespace

ConversionOutcome ConvertUTF16toUTF8(const char16_t* source, size_t sourceLength, char* target,
                                     size_t targetCapacity)
{
    size_t in = 0;
    size_t out = 0;
    while (in < sourceLength)
    {
        char32_t ch = source[in];
        size_t consumed = 1;
        if (ch >= SurrogateHighStart && ch <= SurrogateHighEnd)
        {
            // A high surrogate in the last unit may be half of a pair cut off by the buffer, so
            // the stop leaves it unread and in points at it.
            if (in + 1 >= sourceLength)
                return {ConversionResult::SourceExhausted, in, out};
            const char32_t low = source[in + 1];
            if (low >= SurrogateLowStart && low <= SurrogateLowEnd)
            {
                // Example: D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
                ch = ((ch - SurrogateHighStart) << 10) + (low - SurrogateLowStart) + 0x10000;
                consumed = 2;
            }
            // Otherwise the high surrogate is written on its own.
        }
        // Example U+20AC needs 3 bytes. The loop below writes AC, then 82, six bits at a time,
        // leaving 0x2, which the mark for 3 bytes turns into E2.
        const size_t bytes = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        if (out + bytes > targetCapacity)
            return {ConversionResult::TargetExhausted, in, out};
        static constexpr uint8_t firstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
        for (size_t i = bytes - 1; i > 0; --i)
        {
            target[out + i] = char(0x80 | (ch & 0x3F));
            ch >>= 6;
        }
        target[out] = char(ch | firstByteMark[bytes]);
        out += bytes;
        in += consumed;
    }
    return {ConversionResult::ConversionOK, in, out};
}

ConversionOutcome ConvertUTF8toUTF16(const char* source, size_t sourceLength, char16_t* target,
                                     size_t targetCapacity)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(source);
    size_t in = 0;
    size_t out = 0;
    while (in < sourceLength)
    {
        const int extra = TrailingBytes(bytes[in]);
        // The lead and all its continuation bytes must lie inside the source. A cut sequence stops
        // before its lead, so a later call given more input can resume at read.
        if (size_t(extra) >= sourceLength - in)
            return {ConversionResult::SourceExhausted, in, out};
        if (!IsLegalUTF8(bytes + in, extra + 1))
            return {ConversionResult::SourceIllegal, in, out};
        // The mask keeps only the lead's payload bits: 0x1F for a 2-byte lead, 0x0F for a 3-byte
        // lead, 0x07 for a 4-byte lead; ASCII keeps all seven.
        char32_t ch = bytes[in] & (0x7F >> (extra == 0 ? 0 : extra + 1));
        for (int i = 1; i <= extra; ++i)
            ch = (ch << 6) | (bytes[in + i] & 0x3F);
        const size_t units = ch > 0xFFFF ? 2 : 1;
        if (out + units > targetCapacity)
            return {ConversionResult::TargetExhausted, in, out};
        if (units == 1)
        {
            target[out] = char16_t(ch);
        }
        else
        {
            // Example: 0x1F600 less 0x10000 is 0xF600, which gives D800 + 0x3D = D83D and DC00 +
            // 0x200 = DE00.
            ch -= 0x10000;
            target[out] = char16_t(SurrogateHighStart + (ch >> 10));
            target[out + 1] = char16_t(SurrogateLowStart + (ch & 0x3FF));
        }
        out += units;
        in += size_t(extra) + 1;
    }
    return {ConversionResult::ConversionOK, in, out};
}

} // namespace VX
