/*
 * Turns a printf-style UTF-16 format and its arguments into a std::u16string. VFormatText walks
 * the format one unit at a time and copies literal text. For each conversion it parses the flags,
 * width, precision and length modifier into a Conversion, reads the matching argument and passes
 * it to an emitter. Integers are built digit by digit by EmitInteger, floating point goes through
 * the C library's snprintf and is widened from ASCII, and characters and strings go through
 * EmitText; all three pad through EmitField. FormatText is the variadic entry point, and
 * VFormatText reads from a va_copy, so the caller's va_list is not advanced.
 */
#include "VXFramework/Utilities/Storage/StringFormat.h"

#include "VXFramework/Utilities/Storage/TextConversion.h"
#include "VXFramework/Utilities/Storage/WideChar.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace VX
{

namespace
{

// The length modifier taken from the format; it picks the type read with va_arg, and for %s and %c
// whether the text is UTF-8 or UTF-16.
enum class Size
{
    Char,
    Short,
    Int32,
    Int64,
    Pointer,
    LongDouble,
    Wide,   // an explicit UTF-16 %s / %c
    Narrow, // an explicit narrow %s / %c
};

// One parsed conversion spec; a width of 0 means no padding and a precision of -1 means none was
// given.
struct Conversion
{
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    Size size = Size::Int32;
};

void Pad(std::u16string& out, size_t count, char16_t unit)
{
    out.append(count, unit);
}

// Writes body (with its sign or prefix) into the field width.
void EmitField(std::u16string& out, const Conversion& conv, const std::u16string& prefix,
               const std::u16string& body, bool zeroPad)
{
    const size_t length = prefix.size() + body.size();
    // Only a width larger than the text pads. For example, width 6 with prefix "-" and body "42"
    // gives length 3 and fill 3, so the result is "   -42", "-42   " when left-aligned, or
    // "-00042" with zero padding.
    const size_t fill = conv.width > 0 && size_t(conv.width) > length ? size_t(conv.width) - length : 0;
    if (conv.left)
    {
        out += prefix;
        out += body;
        Pad(out, fill, u' ');
    }
    else if (zeroPad)
    {
        // Zeros go between the sign or 0x prefix and the digits, never before the sign.
        out += prefix;
        Pad(out, fill, u'0');
        out += body;
    }
    else
    {
        Pad(out, fill, u' ');
        out += prefix;
        out += body;
    }
}

// Each byte is widened through unsigned char, so bytes above 0x7F map to U+0080..U+00FF rather
// than sign-extending; callers pass only snprintf output here.
std::u16string Ascii(const char* text, size_t length)
{
    std::u16string result(length, u'\0');
    for (size_t i = 0; i < length; ++i)
        result[i] = char16_t(static_cast<unsigned char>(text[i]));
    return result;
}

void EmitInteger(std::u16string& out, const Conversion& conv, char conversion, uint64_t magnitude,
                 bool negative)
{
    // 'd', 'i' and 'u' fall through to base 10.
    const unsigned base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
    const char* digitSet = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    // 32 places hold the longest case, a 64-bit value in octal, which has 22 digits.
    char digits[32];
    size_t count = 0;
    // A zero magnitude yields no digits here; the minimum below then adds the single '0', while an
    // explicit precision of 0 leaves the body empty, as printf does.
    for (uint64_t v = magnitude; v != 0; v /= base)
        digits[count++] = digitSet[v % base];
    std::u16string body;
    const size_t minimum = conv.precision >= 0 ? size_t(conv.precision) : 1;
    // The precision is a minimum digit count made up with leading zeros: 5 with %.3d gives "005".
    if (count < minimum)
        body.append(minimum - count, u'0');
    // Digits were stored least significant first, so they are copied in reverse.
    for (size_t i = count; i > 0; --i)
        body.push_back(char16_t(digits[i - 1]));

    std::u16string prefix;
    if (conversion == 'd' || conversion == 'i')
    {
        if (negative)
            prefix = u"-";
        else if (conv.plus)
            prefix = u"+";
        else if (conv.space)
            prefix = u" ";
    }
    else if (conv.alternate)
    {
        // Only a non-zero number gets the hexadecimal prefix; an octal one always starts with a 0,
        // even a zero whose precision left no digit.
        if (base == 16 && magnitude != 0)
            prefix = conversion == 'X' ? u"0X" : u"0x";
        else if (base == 8 && (body.empty() || body[0] != u'0'))
            prefix = u"0";
    }
    // The '0' flag is ignored when '-' is set or a precision is given, matching printf.
    EmitField(out, conv, prefix, body, conv.zero && !conv.left && conv.precision < 0);
}

// Takes args by reference so that its va_arg advances the caller's list.
void EmitFloat(std::u16string& out, const Conversion& conv, char conversion, va_list& args)
{
    // Numbers are plain ASCII, so the C library formats them; strings never go through it.
    char format[32];
    size_t f = 0;
    format[f++] = '%';
    if (conv.left)
        format[f++] = '-';
    if (conv.plus)
        format[f++] = '+';
    if (conv.space)
        format[f++] = ' ';
    if (conv.alternate)
        format[f++] = '#';
    if (conv.zero)
        format[f++] = '0';
    // Width and precision are passed as '*' arguments, so the narrow format never has to spell out
    // large numbers. A precision of -1 is a negative argument, which snprintf treats as omitted.
    format[f++] = '*';
    format[f++] = '.';
    format[f++] = '*';
    if (conv.size == Size::LongDouble)
        format[f++] = 'L';
    format[f++] = conversion;
    format[f] = '\0';

    const int precision = conv.precision;
    char small[128];
    int length;
    std::vector<char> large;
    const char* text = small;
    if (conv.size == Size::LongDouble)
    {
        const long double value = va_arg(args, long double);
        // snprintf returns the full length the text needs, so a result of 128 or more triggers a
        // second call into a buffer of exactly length + 1 bytes.
        length = std::snprintf(small, sizeof small, format, conv.width, precision, value);
        if (length >= int(sizeof small))
        {
            large.resize(size_t(length) + 1);
            std::snprintf(large.data(), large.size(), format, conv.width, precision, value);
            text = large.data();
        }
    }
    else
    {
        const double value = va_arg(args, double);
        length = std::snprintf(small, sizeof small, format, conv.width, precision, value);
        if (length >= int(sizeof small))
        {
            large.resize(size_t(length) + 1);
            std::snprintf(large.data(), large.size(), format, conv.width, precision, value);
            text = large.data();
        }
    }
    // A negative length from snprintf appends nothing.
    if (length > 0)
        out += Ascii(text, size_t(length));
}

void EmitText(std::u16string& out, const Conversion& conv, std::u16string text)
{
    // The precision caps the text at that many UTF-16 units.
    if (conv.precision >= 0 && text.size() > size_t(conv.precision))
        text.resize(size_t(conv.precision));
    EmitField(out, conv, std::u16string(), text, false);
}

// One UTF-8 byte never yields more than one UTF-16 unit, so length units are enough room; the
// result is then cut to the count written.
std::u16string FromUtf8(const char* text)
{
    const size_t length = std::strlen(text);
    std::u16string result(length, u'\0');
    const ConversionOutcome done = ConvertUTF8toUTF16(text, length, result.data(), result.size());
    result.resize(done.written);
    return result;
}

} // namespace

std::u16string VFormatText(const char16_t* format, va_list source)
{
    std::u16string out;
    // A null format gives an empty string and reads no arguments.
    if (!format)
        return out;
    va_list args;
    va_copy(args, source);
    const char16_t* p = format;
    while (*p)
    {
        if (*p != u'%')
        {
            out.push_back(*p++);
            continue;
        }
        // start keeps the position of the '%' so that an unrecognised conversion can be copied
        // verbatim.
        const char16_t* start = p++;
        if (*p == u'%')
        {
            out.push_back(u'%');
            ++p;
            continue;
        }
        Conversion conv;
        for (;; ++p)
        {
            if (*p == u'-')
                conv.left = true;
            else if (*p == u'+')
                conv.plus = true;
            else if (*p == u' ')
                conv.space = true;
            else if (*p == u'#')
                conv.alternate = true;
            else if (*p == u'0')
                conv.zero = true;
            else
                break;
        }
        if (*p == u'*')
        {
            conv.width = va_arg(args, int);
            if (conv.width < 0)
            {
                conv.left = true;
                // A negative '*' width means left alignment, as in printf; INT32_MIN cannot be
                // negated, so it clamps to INT32_MAX.
                conv.width = conv.width == INT32_MIN ? INT32_MAX : -conv.width;
            }
            ++p;
        }
        else
        {
            for (; *p >= u'0' && *p <= u'9'; ++p)
                conv.width = conv.width > 100000000 ? conv.width : conv.width * 10 + (*p - u'0');
        }
        if (*p == u'.')
        {
            ++p;
            if (*p == u'*')
            {
                conv.precision = va_arg(args, int);
                // A negative '*' precision counts as no precision.
                if (conv.precision < 0)
                    conv.precision = -1;
                ++p;
            }
            else
            {
                // A '.' with no digits means precision 0.
                conv.precision = 0;
                for (; *p >= u'0' && *p <= u'9'; ++p)
                    conv.precision =
                        conv.precision > 100000000 ? conv.precision : conv.precision * 10 + (*p - u'0');
            }
        }
        // Length modifiers.
        if (p[0] == u'h' && p[1] == u'h')
            conv.size = Size::Char, p += 2;
        else if (p[0] == u'h')
            conv.size = Size::Short, ++p;
        else if (p[0] == u'l' && p[1] == u'l')
            conv.size = Size::Int64, p += 2;
        else if (p[0] == u'l' || p[0] == u'w')
            conv.size = Size::Wide, ++p;
        else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4')
            conv.size = Size::Int64, p += 3;
        else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2')
            conv.size = Size::Int32, p += 3;
        else if (p[0] == u'I' || p[0] == u'z' || p[0] == u't')
            conv.size = Size::Pointer, ++p;
        else if (p[0] == u'j')
            conv.size = Size::Int64, ++p;
        else if (p[0] == u'L')
            conv.size = Size::LongDouble, ++p;

        // By now 'l' or 'w' has selected UTF-16 text, 'h' narrow text or a short, and 'I', 'z' or
        // 't' a pointer-sized integer.
        const char16_t conversion = *p;
        switch (conversion)
        {
        case u'd':
        case u'i':
        {
            int64_t value;
            switch (conv.size)
            {
            case Size::Char:
                // Char and short arguments arrive promoted to int and are narrowed back, so %hhd
                // given 200 prints -56.
                value = static_cast<signed char>(va_arg(args, int));
                break;
            case Size::Short:
                value = static_cast<short>(va_arg(args, int));
                break;
            case Size::Int64:
                value = va_arg(args, long long);
                break;
            case Size::Pointer:
                value = va_arg(args, intptr_t);
                break;
            default:
                value = va_arg(args, int);
            }
            // The negation is done in unsigned arithmetic so that INT64_MIN works: 0 - 2^63 wraps
            // to 2^63.
            const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
            EmitInteger(out, conv, char(conversion), magnitude, value < 0);
            break;
        }
        case u'u':
        case u'o':
        case u'x':
        case u'X':
        {
            uint64_t value;
            switch (conv.size)
            {
            case Size::Char:
                // %hhu given 300 keeps only the low byte and prints 44.
                value = static_cast<unsigned char>(va_arg(args, unsigned));
                break;
            case Size::Short:
                value = static_cast<unsigned short>(va_arg(args, unsigned));
                break;
            case Size::Int64:
                value = va_arg(args, unsigned long long);
                break;
            case Size::Pointer:
                value = va_arg(args, uintptr_t);
                break;
            default:
                value = va_arg(args, unsigned);
            }
            EmitInteger(out, conv, char(conversion), value, false);
            break;
        }
        case u'p':
        {
            Conversion pointer = conv;
            // Pointers print as uppercase hex padded to two digits per byte, 16 digits with 8-byte
            // pointers; the other flags, including '#', still apply.
            pointer.precision = int(sizeof(void*) * 2);
            EmitInteger(out, pointer, 'X', reinterpret_cast<uintptr_t>(va_arg(args, void*)), false);
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            EmitFloat(out, conv, char(conversion), args);
            break;
        case u'c':
        case u'C':
        {
            // The unit is narrow with 'h', or with %C unless 'l' or 'w' is given; plain %c is
            // UTF-16. A narrow value keeps only its low byte.
            const bool narrow = conv.size == Size::Short || (conversion == u'C' && conv.size != Size::Wide);
            const int value = va_arg(args, int);
            const char16_t unit = narrow ? char16_t(static_cast<unsigned char>(value)) : char16_t(value);
            // Only the '-' flag and the width carry over; sign flags and precision do not apply to
            // a single character.
            EmitText(out, Conversion{conv.left, false, false, false, false, conv.width, -1},
                     std::u16string(1, unit));
            break;
        }
        case u's':
        case u'S':
        {
            // The same rule as for %c: %s is UTF-16, while %hs and %S read UTF-8.
            const bool narrow = conv.size == Size::Short || (conversion == u'S' && conv.size != Size::Wide);
            std::u16string text;
            if (narrow)
            {
                const char* value = va_arg(args, const char*);
                // A null pointer prints "(null)" instead of being read.
                text = value ? FromUtf8(value) : u"(null)";
            }
            else
            {
                const char16_t* value = va_arg(args, const char16_t*);
                text = value ? std::u16string(value) : u"(null)";
            }
            EmitText(out, conv, std::move(text));
            break;
        }
        default:
            // Unknown or missing conversion: copy it unchanged and consume no argument.
            out.append(start, size_t(p - start));
            if (*p)
                out.push_back(*p);
            break;
        }
        // A format that ends mid-spec, such as "abc%5", must not step past its terminator.
        if (*p)
            ++p;
    }
    // Ends the copy made by va_copy; the caller's list is ended by the caller.
    va_end(args);
    return out;
}

// Variadic wrapper that bundles its arguments and hands them to VFormatText.
std::u16string FormatText(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string result = VFormatText(format, args);
    va_end(args);
    return result;
}

} // namespace VX
