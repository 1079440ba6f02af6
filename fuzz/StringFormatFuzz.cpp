// The string formatter as the program uses it. Formats are never outside input (every caller
// writes its own), so this builds conversions of the kinds the formatter takes, passes each the
// argument it expects with any value, and holds the result against the C library's printf or
// against the plain text. Beside it: the number-to-text helpers built on it, and the readers of
// outside text next to it (numbers and UTF-8 from command lines, files and device replies).
#include "VXFramework/Utilities/Storage/String.h"
#include "VXFramework/Utilities/Storage/StringFormat.h"
#include "VXFramework/Utilities/Storage/TextConversion.h"
#include "VXFramework/Utilities/Storage/WideChar.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/Utf8Reference.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace VX;

namespace
{

constexpr int kMaxField = 300;

// Turns each char into one UTF-16 unit of the same value, which gives the intended text for the
// ASCII of format spellings and of the C library's number output.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::string Shown(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
    {
        char unit[12];
        std::snprintf(unit, sizeof unit, c >= 0x20 && c < 0x7F ? "%c" : "\\u%04X", unsigned(c));
        out += unit;
    }
    return out;
}

// The formatter's text against what it should be, shown in full when they differ.
void Expect(const std::u16string& format, const std::u16string& got, const std::u16string& expected)
{
    if (got == expected)
        return;
    // The three texts go to stderr before the check fails, so the crash report carries the exact
    // format and both results.
    std::fprintf(stderr, "format   \"%s\"\ngot      \"%s\"\nexpected \"%s\"\n", Shown(format).c_str(),
                 Shown(got).c_str(), Shown(expected).c_str());
    FUZZ_CHECK(got == expected);
}

// The printf attribute has the compiler check each call's arguments against its format, as it
// would for printf itself.
std::string CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string CFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up the argument list, so a copy is taken beforehand for the second
    // pass that writes the text.
    va_copy(again, args);
    // With a null buffer and size zero, vsnprintf writes nothing and returns the length the text
    // needs; a negative result means an encoding error and fails the run.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    FUZZ_CHECK(length >= 0);
    // One extra char leaves room for the terminator vsnprintf writes; the resize below drops it
    // again.
    std::string text(size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(size_t(length));
    return text;
}

// One conversion: flags, width and precision (written out or taken from an argument), a length
// modifier as our formatter spells it and as the C library spells it, and the conversion letter.
struct Directive
{
    std::string flags;
    bool widthStar = false;
    // With widthStar set this holds the value passed as the width argument instead, and a negative
    // value there means left alignment.
    int width = -1; // -1: none
    bool precisionStar = false;
    // With precisionStar set this holds the precision argument, where a negative value means no
    // precision, as in C.
    int precision = -1; // -1: none
    // The length modifier in the formatter's spelling; cLength is the C library's spelling of the
    // same size, which may differ or be empty.
    std::string length;
    std::string cLength;
    char conversion = 'd';

    // Builds the conversion text. For the formatter a precision of zero is written as a bare '.',
    // which C also reads as zero, while the C spelling writes '.0': flags "-", width 5, precision
    // 0, lengths "ll" and 'd' give "%-5.lld" and "%-5.0lld".
    std::string Spelled(const std::string& lengthText, bool forC) const
    {
        std::string out = "%" + flags;
        if (widthStar)
            out += '*';
        else if (width >= 0)
            out += std::to_string(width);
        if (precisionStar)
            out += ".*";
        else if (precision >= 0)
            out += "." + (precision == 0 && !forC ? std::string() : std::to_string(precision));
        return out + lengthText + conversion;
    }
    std::u16string Ours() const { return Widen(Spelled(length, false)); }
    std::string C() const { return Spelled(cLength, true); }

    // Field width and left alignment as the argument list decides them.
    int FieldWidth() const { return widthStar ? std::abs(width) : std::max(width, 0); }
    bool Left() const { return flags.find('-') != std::string::npos || (widthStar && width < 0); }
};

// Each flag in flagSet is taken or not on its own, kept in flagSet's order; width and, when asked
// for, precision are each none, written out or taken from the argument list. Star precisions reach
// down to -5 so negative precision arguments get tried.
Directive Pick(FuzzedDataProvider& in, const char* flagSet, bool precision)
{
    Directive d;
    for (const char* f = flagSet; *f; ++f)
        if (in.ConsumeBool())
            d.flags += *f;
    switch (in.ConsumeIntegralInRange(0, 2))
    {
    case 1:
        d.width = in.ConsumeIntegralInRange(0, kMaxField);
        break;
    case 2:
        d.widthStar = true;
        d.width = in.ConsumeIntegralInRange(-kMaxField, kMaxField);
        break;
    }
    if (precision)
    {
        switch (in.ConsumeIntegralInRange(0, 2))
        {
        case 1:
            d.precision = in.ConsumeIntegralInRange(0, kMaxField);
            break;
        case 2:
            d.precisionStar = true;
            d.precision = in.ConsumeIntegralInRange(-5, kMaxField);
            break;
        }
    }
    return d;
}

// Calls the formatter with the star arguments the directive needs ahead of the value.
template <typename T> std::u16string Call(const std::u16string& format, const Directive& d, T value)
{
    if (d.widthStar && d.precisionStar)
        return FormatText(format.c_str(), d.width, d.precision, value);
    if (d.widthStar)
        return FormatText(format.c_str(), d.width, value);
    if (d.precisionStar)
        return FormatText(format.c_str(), d.precision, value);
    return FormatText(format.c_str(), value);
}

template <typename T> std::string CallC(const Directive& d, T value)
{
    const std::string format = d.C();
    if (d.widthStar && d.precisionStar)
        return CFormat(format.c_str(), d.width, d.precision, value);
    if (d.widthStar)
        return CFormat(format.c_str(), d.width, value);
    if (d.precisionStar)
        return CFormat(format.c_str(), d.precision, value);
    return CFormat(format.c_str(), value);
}

// Literal text around the conversion, and now and then a conversion the formatter does not know,
// which it copies as it stands and which takes no argument.
struct Surroundings
{
    std::u16string before;
    std::u16string after;
};

// Literal text is 0 to 4 units from 1 to 0xFFFF, never 0, so no terminator lands inside the
// format; each '%' drawn is doubled so it stays literal.
Surroundings Around(FuzzedDataProvider& in)
{
    Surroundings s;
    auto literal = [&in]
    {
        std::u16string text;
        for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n)
        {
            const char16_t unit = in.ConsumeIntegralInRange<char16_t>(1, 0xFFFF);
            if (unit == u'%')
                text += u"%%";
            else
                text += unit;
        }
        return text;
    };
    s.before = literal();
    if (in.ConsumeBool())
    {
        static const char kUnknown[] = "bkmqrvyBHKMNOQRUVWYZ";
        std::string unknown = "%";
        if (in.ConsumeBool())
            unknown += "-";
        if (in.ConsumeBool())
            unknown += std::to_string(in.ConsumeIntegralInRange(0, 99));
        // The index stops at sizeof - 2 so the array's terminating null is never picked.
        unknown += kUnknown[in.ConsumeIntegralInRange<size_t>(0, sizeof kUnknown - 2)];
        // The unknown conversion joins the text before the real one; since it takes no argument,
        // the star values and the value still line up with the real conversion.
        s.before += Widen(unknown);
    }
    s.after = literal();
    return s;
}

// What the literal text prints as.
std::u16string Printed(const std::u16string& literal)
{
    std::u16string out;
    for (size_t i = 0; i < literal.size(); ++i)
    {
        out += literal[i];
        if (literal[i] == u'%' && i + 1 < literal.size() && literal[i + 1] == u'%')
            ++i;
    }
    return out;
}

void CheckNumber(FuzzedDataProvider& in)
{
    struct Length
    {
        const char* ours;
        const char* c;
        int bits; // 0: pointer-sized
    };
    // Our long is 32 bits, as on the system the formats come from.
    static const Length kLengths[] = {{"", "", 32},    {"l", "", 32},  {"w", "", 32},    {"I32", "", 32},
                                      {"hh", "hh", 8}, {"h", "h", 16}, {"ll", "ll", 64}, {"I64", "ll", 64},
                                      {"j", "ll", 64}, {"I", "z", 0},  {"z", "z", 0},    {"t", "z", 0}};
    static const char kConversions[] = "diuoxX";
    Directive d = Pick(in, "-+ #0", true);
    // 'l', 'w' and 'I32' have no C modifier because they are 32 bits like plain int, and the
    // pointer-sized ones use C's 'z'.
    const Length& length = kLengths[in.ConsumeIntegralInRange<size_t>(0, std::size(kLengths) - 1)];
    d.length = length.ours;
    d.cLength = length.c;
    d.conversion = kConversions[in.ConsumeIntegralInRange<size_t>(0, sizeof kConversions - 2)];
    const Surroundings around = Around(in);
    const std::u16string format = around.before + d.Ours() + around.after;
    // One 64-bit draw feeds every size and narrower arguments keep its low bits; e.g. 0x1FF passed
    // as int to "%hhu" prints 255 in C, since printf narrows the int to unsigned char.
    const uint64_t bits = in.ConsumeIntegral<uint64_t>();
    // Only d and i take signed arguments; o, u, x and X get the unsigned type of the same size.
    const bool isSigned = d.conversion == 'd' || d.conversion == 'i';

    std::u16string got;
    std::string expected;
    if (length.bits == 64)
    {
        got = isSigned ? Call(format, d, (long long)bits) : Call(format, d, (unsigned long long)bits);
        expected = isSigned ? CallC(d, (long long)bits) : CallC(d, (unsigned long long)bits);
    }
    else if (length.bits == 0)
    {
        got = isSigned ? Call(format, d, intptr_t(bits)) : Call(format, d, uintptr_t(bits));
        expected = isSigned ? CallC(d, intptr_t(bits)) : CallC(d, uintptr_t(bits));
    }
    else
    {
        got = isSigned ? Call(format, d, int(bits)) : Call(format, d, unsigned(bits));
        expected = isSigned ? CallC(d, int(bits)) : CallC(d, unsigned(bits));
    }
    // The expected text is the surroundings as they print plus the C library's output widened unit
    // for unit.
    Expect(format, got, Printed(around.before) + Widen(expected) + Printed(around.after));
}

void CheckPointer(FuzzedDataProvider& in)
{
    // A pointer prints as 16 upper-case hexadecimal digits.
    Directive d = Pick(in, "-#0", false);
    d.conversion = 'p';
    const uintptr_t value = in.ConsumeIntegral<uintptr_t>();
    // Pointers get no surroundings and no length modifier: the format is the bare conversion.
    const std::u16string format = d.Ours();
    const std::u16string got = Call(format, d, reinterpret_cast<void*>(value));
    // The expectation is C's "%.16llX" with the same flags and width: value 0xAB, width 20 and '-'
    // give "00000000000000AB" and four spaces; with a precision set C ignores '0', and '#' puts
    // "0X" before a nonzero value.
    d.precision = 16;
    d.cLength = "ll";
    d.conversion = 'X';
    Expect(format, got, Widen(CallC(d, (unsigned long long)value)));
}

void CheckFloat(FuzzedDataProvider& in)
{
    static const char kConversions[] = "fFeEgGaA";
    Directive d = Pick(in, "-+ #0", true);
    const int lengthKind = in.ConsumeIntegralInRange(0, 2);
    // Length kinds 0, 1 and 2 spell "", "l" and "L" in both formatters; only "L" passes a long
    // double, as C needs.
    d.length = d.cLength = lengthKind == 0 ? "" : lengthKind == 1 ? "l" : "L";
    d.conversion = kConversions[in.ConsumeIntegralInRange<size_t>(0, sizeof kConversions - 2)];
    const Surroundings around = Around(in);
    const std::u16string format = around.before + d.Ours() + around.after;
    // Any bit pattern: infinities, NaNs and subnormals too.
    const uint64_t bits = in.ConsumeIntegral<uint64_t>();
    double value;
    // Copies the 64 drawn bits into the double unchanged.
    std::memcpy(&value, &bits, sizeof value);

    std::u16string got;
    std::string expected;
    if (lengthKind == 2)
    {
        got = Call(format, d, (long double)value);
        expected = CallC(d, (long double)value);
    }
    else
    {
        got = Call(format, d, value);
        expected = CallC(d, value);
    }
    Expect(format, got, Printed(around.before) + Widen(expected) + Printed(around.after));
}

// Pads with spaces to the field width, on the right when left-aligned: body "ab", width 5 gives "
// ab", or "ab   " with '-'; a body already as long as the field is left whole.
std::u16string Field(const Directive& d, std::u16string body)
{
    const size_t width = size_t(d.FieldWidth());
    if (body.size() >= width)
        return body;
    const std::u16string fill(width - body.size(), u' ');
    return d.Left() ? body + fill : fill + body;
}

void CheckText(FuzzedDataProvider& in)
{
    // Zero padding of text is no conversion any caller writes.
    Directive d = Pick(in, "-+ #", true);
    const bool isChar = in.ConsumeBool();
    const bool upper = in.ConsumeBool();
    static const char* const kLengths[] = {"", "l", "w", "h"};
    d.length = kLengths[in.ConsumeIntegralInRange(0, 3)];
    d.conversion = isChar ? (upper ? 'C' : 'c') : (upper ? 'S' : 's');
    // 'h' means 8-bit text, and so does upper case with no length; lower case with no length, 'l'
    // or 'w', and upper case with 'l' or 'w', mean 16-bit text.
    const bool narrow = d.length == std::string("h") || (upper && d.length.empty());
    const Surroundings around = Around(in);
    const std::u16string format = around.before + d.Ours() + around.after;

    std::u16string got;
    std::u16string body;
    if (isChar)
    {
        const int value = in.ConsumeIntegral<int>();
        got = Call(format, d, value);
        // A narrow character keeps the low byte of the int and a wide one the low 16 bits: 0x1234
        // prints as unit 0x34 with "%hc" and as 0x1234 with "%c".
        body.assign(1, narrow ? char16_t(static_cast<unsigned char>(value)) : char16_t(value));
    }
    else if (narrow)
    {
        // About one draw in 16 passes a null pointer, which prints as "(null)" and is cut by
        // precision like any text.
        const bool null = in.ConsumeIntegralInRange(0, 15) == 0;
        const std::string text = in.ConsumeRandomLengthString(64);
        got = Call(format, d, null ? nullptr : text.c_str());
        size_t used = 0;
        // Narrow text is read as UTF-8 up to its longest well-formed prefix and the rest dropped,
        // so the expected body is that prefix in UTF-16.
        body = null ? u"(null)" : fuzzref::ToUtf16(fuzzref::DecodePrefix(text.c_str(), used));
    }
    else
    {
        const bool null = in.ConsumeIntegralInRange(0, 15) == 0;
        std::u16string text;
        for (int n = in.ConsumeIntegralInRange(0, 64); n > 0; --n)
            text += in.ConsumeIntegralInRange<char16_t>(1, 0xFFFF);
        got = Call(format, d, null ? nullptr : text.c_str());
        body = null ? u"(null)" : text;
    }
    // Precision cuts text, counted in UTF-16 units; it means nothing to a character.
    if (!isChar && d.precision >= 0 && body.size() > size_t(d.precision))
        body.resize(size_t(d.precision));
    // A negative precision from the argument list cuts nothing, as in C; a cut may fall between
    // the two units of a surrogate pair.
    Expect(format, got, Printed(around.before) + Field(d, body) + Printed(around.after));
}

// Copies GetLength units from GetData, so the result does not depend on a terminator.
std::u16string Text(const String& s)
{
    return std::u16string(s.GetData(), size_t(s.GetLength()));
}

// The helpers that give numbers a decimal point.
void CheckToString(FuzzedDataProvider& in)
{
    // Kind 0 reads an int32, 1 a uint32 and 2 a double; decimals from -3 to 60 cover the no-point
    // case and more decimals than a 32-bit value has digits.
    const int kind = in.ConsumeIntegralInRange(0, 2);
    const int32_t decimals = in.ConsumeIntegralInRange(-3, 60);
    if (kind == 2)
    {
        const double value = in.ConsumeFloatingPoint<double>();
        // For a double a negative count means printf's default of six decimals, otherwise exactly
        // that many.
        const std::string expected =
            decimals < 0 ? CFormat("%f", value) : CFormat("%.*f", int(decimals), value);
        FUZZ_CHECK(Text(ToString(value, decimals)) == Widen(expected));
        return;
    }
    const int64_t value =
        kind == 0 ? int64_t(in.ConsumeIntegral<int32_t>()) : int64_t(in.ConsumeIntegral<uint32_t>());
    const std::u16string got =
        kind == 0 ? Text(ToString(int32_t(value), decimals)) : Text(ToString(uint32_t(value), decimals));
    if (decimals <= 0)
    {
        // With no decimals the integer prints as plain decimal, negative counts included.
        FUZZ_CHECK(got == Widen(std::to_string(value)));
        return;
    }
    // The digits, padded to at least the decimals, with the point before the last decimals of them.
    std::string digits = std::to_string(value < 0 ? uint64_t(-value) : uint64_t(value));
    if (digits.size() < size_t(decimals))
        digits.insert(0, size_t(decimals) - digits.size(), '0');
    digits.insert(digits.size() - size_t(decimals), ".");
    // 12345 with 2 decimals gives "123.45"; -5 with 3 gives digits "005", then ".005", then
    // "-.005", with no zero before the point.
    FUZZ_CHECK(got == Widen((value < 0 ? "-" : "") + digits));
}

// Numbers read from command-line values and settings.
void CheckNumberReaders(FuzzedDataProvider& in)
{
    std::u16string text;
    std::string narrow;
    for (int n = in.ConsumeIntegralInRange(0, 40); n > 0; --n)
    {
        // Mostly the characters a number is made of.
        static const char kNumberish[] = " \t\n+-.0123456789eExXinfINFaA";
        const char16_t unit =
            in.ConsumeBool()
                ? char16_t(kNumberish[in.ConsumeIntegralInRange<size_t>(0, sizeof kNumberish - 2)])
                : in.ConsumeIntegralInRange<char16_t>(1, 0xFFFF);
        text += unit;
        // Units above 0x7F become 0x01 in the narrow copy, a byte no number contains, so strtoll
        // and strtod stop where such a unit stands.
        narrow += unit < 0x80 ? char(unit) : '\x01';
    }
    // strtoll saturates at the 64-bit limits on overflow and gives 0 when no number starts the
    // text; the result is clamped to 32 bits, so "99999999999" is expected as 2147483647.
    const long long wide = std::strtoll(narrow.c_str(), nullptr, 10);
    const int32_t expected = wide > INT32_MAX ? INT32_MAX : wide < INT32_MIN ? INT32_MIN : int32_t(wide);
    FUZZ_CHECK(WToI(text.c_str()) == expected);
    const double real = WToF(text.c_str());
    const double realExpected = std::strtod(narrow.c_str(), nullptr);
    // NaN never equals itself, so two NaNs count as a match; every other result must be equal
    // exactly.
    FUZZ_CHECK((std::isnan(real) && std::isnan(realExpected)) || real == realExpected);
}

// UTF-8 from files and the command line, and UTF-16 back, into buffers of any size.
void CheckConversions(FuzzedDataProvider& in)
{
    const std::string utf8 = in.ConsumeRandomLengthString(256);
    // Capacity runs from 0 to one past the input length; each UTF-8 byte makes at most one UTF-16
    // unit, so the top of the range fits the whole text.
    const size_t capacity16 = in.ConsumeIntegralInRange<size_t>(0, utf8.size() + 1);
    std::unique_ptr<char16_t[]> target16(new char16_t[capacity16]);
    const ConversionOutcome to16 = ConvertUTF8toUTF16(utf8.data(), utf8.size(), target16.get(), capacity16);

    size_t used = 0;
    // The reference decodes the longest well-formed prefix and reports in used how many bytes it
    // spans.
    const std::u16string whole = fuzzref::ToUtf16(fuzzref::DecodePrefix(utf8, used));
    const std::u16string got(target16.get(), to16.written);
    // The converter may read no further than the well-formed prefix, and what it wrote must start
    // the reference's UTF-16.
    FUZZ_CHECK(to16.written <= capacity16 && to16.read <= used);
    FUZZ_CHECK(whole.compare(0, got.size(), got) == 0);
    switch (to16.result)
    {
    case ConversionResult::ConversionOK:
        FUZZ_CHECK(used == utf8.size() && to16.read == used && got == whole);
        break;
    case ConversionResult::TargetExhausted:
        // Running out of room is accepted only when the output falls short of the whole prefix and
        // at most one unit of room was left, too little for a surrogate pair.
        FUZZ_CHECK(got.size() < whole.size() && got.size() + 2 > capacity16);
        break;
    default:
        // Any other result means the text has an ill-formed part, and the converter must stop
        // exactly at it, having written everything before it.
        FUZZ_CHECK(used < utf8.size() && to16.read == used && got == whole);
    }

    // Back to UTF-8: what was read converts to the same bytes.
    if (to16.result == ConversionResult::ConversionOK)
    {
        // Three bytes per unit is enough: a unit outside a pair takes at most three bytes and a
        // pair of two units takes four.
        std::string back(got.size() * 3, '\0');
        const ConversionOutcome to8 = ConvertUTF16toUTF8(got.data(), got.size(), back.data(), back.size());
        FUZZ_CHECK(to8.result == ConversionResult::ConversionOK && back.substr(0, to8.written) == utf8);
    }

    // Any UTF-16, unpaired surrogates too, into a buffer of any size.
    std::u16string utf16;
    for (int n = in.ConsumeIntegralInRange(0, 64); n > 0; --n)
        utf16 += in.ConsumeIntegral<char16_t>();
    const size_t capacity8 = in.ConsumeIntegralInRange<size_t>(0, utf16.size() * 3 + 1);
    std::unique_ptr<char[]> target8(new char[capacity8]);
    const ConversionOutcome to8 = ConvertUTF16toUTF8(utf16.data(), utf16.size(), target8.get(), capacity8);
    FUZZ_CHECK(to8.written <= capacity8 && to8.read <= utf16.size());
    // Read back, it gives the units read up to the first unpaired surrogate, which UTF-8 cannot hold.
    size_t paired = 0;
    // Counts the units before the first unpaired surrogate; a high surrogate in the last place
    // counts as unpaired since nothing follows it, so A, D800, DC00, DC00 gives 3.
    while (paired < utf16.size())
    {
        const char16_t unit = utf16[paired];
        if (unit >= 0xD800 && unit <= 0xDBFF && paired + 1 < utf16.size() && utf16[paired + 1] >= 0xDC00 &&
            utf16[paired + 1] <= 0xDFFF)
            paired += 2;
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            break;
        else
            ++paired;
    }
    const std::string bytes(target8.get(), to8.written);
    size_t wellFormed = 0;
    // The reference decodes the bytes written and stops at the first ill-formed sequence.
    const std::u16string again = fuzzref::ToUtf16(fuzzref::DecodePrefix(bytes, wellFormed));
    // They must give back the input up to the first unpaired surrogate or the end of what was
    // read, whichever comes first.
    FUZZ_CHECK(again == utf16.substr(0, std::min(paired, to8.read)));
    switch (to8.result)
    {
    case ConversionResult::ConversionOK:
        FUZZ_CHECK(to8.read == utf16.size());
        break;
    case ConversionResult::TargetExhausted:
        // Running out of room needs unread input and fewer than four bytes of room left.
        FUZZ_CHECK(to8.read < utf16.size() && to8.written + 4 > capacity8);
        break;
    case ConversionResult::SourceExhausted:
        // Source exhaustion is accepted only for a high surrogate in the last place, left unread;
        // any other result fails the run.
        FUZZ_CHECK(to8.read + 1 == utf16.size() && utf16.back() >= 0xD800 && utf16.back() <= 0xDBFF);
        break;
    default:
        FUZZ_CHECK(false);
    }
}

} // namespace

// The first value picks the check; 0 and 1 both run CheckNumber, so integers get two of the eight
// choices, and 7 runs the conversions. It returns 0 for every input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange(0, 7))
    {
    case 0:
    case 1:
        CheckNumber(in);
        break;
    case 2:
        CheckFloat(in);
        break;
    case 3:
        CheckText(in);
        break;
    case 4:
        CheckPointer(in);
        break;
    case 5:
        CheckToString(in);
        break;
    case 6:
        CheckNumberReaders(in);
        break;
    default:
        CheckConversions(in);
    }
    return 0;
}
