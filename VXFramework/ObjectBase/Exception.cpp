/*
 * Builds the text of framework errors and throws them. Codes are printed in hexadecimal, source
 * paths lose their extension, and the parts are joined as kind, message, method, source and line.
 */
#include "VXFramework/ObjectBase/Exception.h"

#include <cstdio>

namespace VX
{

const char* ExceptionBase::What() const noexcept
{
    // Every framework exception is also a standard one: cross-cast to reach its text.
    if (const auto* standard = dynamic_cast<const std::exception*>(this))
        return standard->what();
    return "";
}

std::string FormatResultCode(VXRESULT code)
{
    char digits[16];
    // Prints the code's 32 bits in upper-case hex, so -1 reads "VXRESULT = FFFFFFFF"; the
    // 16-character buffer holds the 8 digits and the terminator.
    std::snprintf(digits, sizeof(digits), "%X", static_cast<unsigned>(static_cast<uint32_t>(code)));
    return std::string("VXRESULT = ") + digits;
}

std::string SourceName(const char* file)
{
    std::string_view path(file ? file : "");
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // Only a dot in the last path component counts: "src/v1.2/Thread.cpp" gives "src/v1.2/Thread",
    // while "src/v1.2/Makefile" stays whole.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        path = path.substr(0, dot);
    return std::string(path);
}

std::string FormatErrorText(std::string_view kind, std::string_view message, std::string_view method,
                            const char* file, int line)
{
    std::string text(kind);
    if (!message.empty())
    {
        text += " : ";
        text += message;
    }
    text += " : ";
    text += method;
    text += " : ";
    text += SourceName(file);
    text += " : Line ";
    text += std::to_string(line);
    return text;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    // One byte per code unit is the least the output can need.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            // A high and a low surrogate combine into one code point: D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600, which is written below as four bytes.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
        {
            c = 0xFFFD; // a lone surrogate cannot be encoded
        }
        if (c < 0x80)
        {
            out += static_cast<char>(c);
        }
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void ThrowNullPointer(std::string_view message, std::string_view method, const char* file, int line)
{
    std::string text("Null Pointer : ");
    text += message;
    ThrowException<std::runtime_error>(std::string_view(text), method, file, line);
}

void ThrowFailedResult(VXRESULT code, std::string_view method, const char* file, int line)
{
    // The formatted code takes the message slot, between the kind text and the method.
    throw Exception<FailedResultException>(FormatErrorText(ExceptionKind<FailedResultException>::Text,
                                                           FormatResultCode(code), method, file, line));
}

void ThrowBadAlloc()
{
    throw Exception<std::bad_alloc>();
}

} // namespace VX
