/*
 * Keeps the program's arguments as one UTF-16 command line and reads options back from it.
 * SetCommandLineArguments decodes each UTF-8 argument, with bad bytes replaced, and quotes and
 * escapes it with AppendQuoted. It joins the arguments with spaces and stores the line under a
 * mutex; GetCommandLineText returns a copy. SplitCommandLine undoes the quoting, and
 * FindCommandLineOption matches options against the split arguments without regard to case.
 */
#include "VXFramework/Platform/CommandLine.h"

#include <cstring>
#include <mutex>

#include "VXFramework/Utilities/Storage/TextConversion.h"

namespace VX::Platform
{

namespace
{

constexpr char16_t ReplacementCharacter = 0xFFFD;

// Function-local statics are built on first use; Stored is only read or written while Lock is
// held.
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

String& Stored()
{
    static String text;
    return text;
}

String Upper(const String& text)
{
    return text.ToUpper();
}

String FromUnits(const char16_t* units, size_t count)
{
    String text;
    text.Assign(units, int32_t(count));
    return text;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Backslashes before quotes and backslashes, so that the split gives the argument back.
void AppendEscaped(std::u16string& out, const char16_t* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] == u'"' || text[i] == u'\\')
            out += u'\\';
        out += text[i];
    }
}

void AppendQuoted(std::u16string& out, const String& argument)
{
    const char16_t* text = argument.GetData();
    const size_t length = size_t(argument.GetLength());
    // An empty argument is quoted so the split gives back "" as an empty argument instead of
    // losing it.
    bool needsQuotes = length == 0;
    for (size_t i = 0; i < length && !needsQuotes; ++i)
        needsQuotes = IsBlank(text[i]);
    if (!needsQuotes)
    {
        AppendEscaped(out, text, length);
        return;
    }
    // "-NAME=value" keeps its name outside the quotes, unless the name itself holds a blank.
    size_t equals = length;
    if (length > 0 && text[0] == u'-')
        for (size_t i = 0; i < length && equals == length && !IsBlank(text[i]); ++i)
            if (text[i] == u'=')
                equals = i;
    if (equals < length)
    {
        AppendEscaped(out, text, equals + 1);
        text += equals + 1;
        // From here equals holds the length still to be quoted, not a position.
        equals = length - equals - 1;
    }
    else
    {
        equals = length;
    }
    out += u'"';
    AppendEscaped(out, text, equals);
    out += u'"';
}

String JoinArguments(int argc, const char* const* argv)
{
    std::u16string line;
    for (int i = 0; i < argc; ++i)
    {
        // The join stops at the first null entry, even when argc counts further.
        if (!argv || !argv[i])
            break;
        if (i > 0)
            line += u' ';
        AppendQuoted(line, DecodeArgument(argv[i]));
    }
    return FromUnits(line.data(), line.size());
}

} // namespace

String DecodeArgument(const char* utf8)
{
    if (!utf8)
        return String();
    const size_t length = std::strlen(utf8);
    // Each UTF-8 byte yields at most one UTF-16 unit, and each replacement uses one unit for one
    // byte, so length units always suffice.
    std::u16string out(length, u'\0');
    size_t in = 0;
    size_t written = 0;
    while (in < length)
    {
        const ConversionOutcome outcome =
            ConvertUTF8toUTF16(utf8 + in, length - in, out.data() + written, out.size() - written);
        in += outcome.read;
        written += outcome.written;
        if (outcome.result == ConversionResult::ConversionOK)
            break;
        // One replacement for the byte that stopped the conversion; the rest is decoded again.
        out[written++] = ReplacementCharacter;
        ++in;
    }
    return FromUnits(out.data(), written);
}

std::string JoinCommandLine(int argc, const char* const* argv)
{
    return std::string(JoinArguments(argc, argv).ToUTF8().GetData());
}

std::vector<String> SplitCommandLine(const String& line)
{
    std::vector<String> arguments;
    const char16_t* text = line.GetData();
    const int32_t length = line.GetLength();
    int32_t at = 0;
    while (at < length)
    {
        // Only spaces separate arguments; a tab stays inside one, and AppendQuoted quotes such
        // arguments anyway.
        while (at < length && text[at] == u' ')
            ++at;
        if (at == length)
            break;
        std::u16string argument;
        bool quoted = false;
        for (; at < length && (quoted || text[at] != u' '); ++at)
        {
            const char16_t c = text[at];
            // A backslash escapes only a quote or a backslash. Any other backslash is kept, so
            // C:\dir stays as it is.
            if (c == u'\\' && at + 1 < length && (text[at + 1] == u'"' || text[at + 1] == u'\\'))
                argument += text[++at];
            else if (c == u'"')
                quoted = !quoted;
            else
                argument += c;
        }
        arguments.push_back(FromUnits(argument.data(), argument.size()));
    }
    return arguments;
}

bool FindCommandLineOption(const String& line, const String& option, String& value)
{
    value.Empty();
    const int32_t optionLength = option.GetLength();
    // An option must start with '-' and have at least one more character; anything else is never
    // found.
    if (optionLength < 2 || option.GetData()[0] != u'-')
        return false;
    const String upperOption = Upper(option);
    const char16_t last = option.GetData()[optionLength - 1];
    // A trailing = or : makes the option a prefix that carries a value. For example, "-log="
    // matches "-LOG=out.txt" with value "out.txt"; any other option must equal a whole argument.
    const bool takesValue = last == u'=' || last == u':';
    // The first matching argument wins.
    for (const String& argument : SplitCommandLine(line))
    {
        const String upper = Upper(argument);
        if (!takesValue)
        {
            if (upper == upperOption)
                return true;
            continue;
        }
        if (upper.GetLength() < optionLength || upper.Left(optionLength) != upperOption)
            continue;
        value = argument.Mid(optionLength, argument.GetLength() - optionLength);
        const int32_t valueLength = value.GetLength();
        // Quotes left after the split were escaped ones; one surrounding pair of them is removed.
        if (valueLength >= 2 && value.GetData()[0] == u'"' && value.GetData()[valueLength - 1] == u'"')
            value = value.Mid(1, valueLength - 2);
        return true;
    }
    return false;
}

bool HasCommandLineOption(const String& line, const char16_t* flag)
{
    String value;
    return FindCommandLineOption(line, String(flag), value);
}

void SetCommandLineArguments(int argc, const char* const* argv)
{
    // The line is built outside the lock, so the lock covers only the store.
    const String line = JoinArguments(argc, argv);
    std::lock_guard<std::mutex> guard(Lock());
    Stored() = line;
}

std::string GetCommandLine()
{
    return std::string(GetCommandLineText().ToUTF8().GetData());
}

String GetCommandLineText()
{
    std::lock_guard<std::mutex> guard(Lock());
    return Stored();
}

} // namespace VX::Platform
