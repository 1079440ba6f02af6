#pragma once

// Conversion between UTF-16 and UTF-8, lenient about unpaired surrogates on the UTF-16 side and
// strict about UTF-8 legality. Both stop at the first sequence they cannot convert.

#include <cstddef>

namespace VX
{

enum class ConversionResult
{
    ConversionOK,
    // The input ended inside a sequence (a trailing high surrogate, a cut UTF-8 sequence).
    SourceExhausted,
    // Ill-formed UTF-8: overlong form, encoded surrogate, value above U+10FFFF, bad byte.
    SourceIllegal,
    TargetExhausted,
};

struct ConversionOutcome
{
    ConversionResult result;
    size_t read;    // input units consumed before the stop
    size_t written; // output units produced
};

// An unpaired surrogate is written as the 3-byte form of its own value.
ConversionOutcome ConvertUTF16toUTF8(const char16_t* source, size_t sourceLength, char* target,
                                     size_t targetCapacity);
// Code points above U+FFFF become surrogate pairs.
ConversionOutcome ConvertUTF8toUTF16(const char* source, size_t sourceLength, char16_t* target,
                                     size_t targetCapacity);

} // namespace VX
