// The updater's command-line option parser on any command line. The first byte picks the option;
// the rest is the command line as the program receives it (UTF-8, decoded as one argument is).
#include "App/UpdateProcessor.h"
#include "VXFramework/Platform/CommandLine.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

const char16_t* const kOptions[] = {
    u"-ALWAYS_UPDATE",
    u"-RETURN_UPDATE_MODE_STATUS",
    u"-SILENT_IF_UPDATE_NOT_NEEDED",
    u"-SILENT",
    u"-START_UPDATE_AUTOMATICALLY",
    u"-DEVICE_PID=",
    u"-DEVICE_VID=",
    u"-DEVICE_BOOTLOADER_PID=",
    u"-ABSOLUTE_FIRMWARE_FILE_PATH=",
    u"-FIRMWARE_IMAGE_NAME=",
    u"-DEBUG_CONSOLE:",
};

bool BeginsWith(const VX::String& text, const VX::String& start)
{
    return text.GetLength() >= start.GetLength() && text.Left(start.GetLength()) == start;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const VX::String option(kOptions[data[0] % std::size(kOptions)]);
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (bytes.find('\0') != std::string::npos)
        return 0; // an argument never holds a zero byte
    const VX::String line = VX::Platform::DecodeArgument(bytes.c_str());

    VX::String value(u"stale");
    const bool found = LUpdateProcessor::GetCommandLineOption(line, option, value);

    // The option is a whole argument (a flag) or the start of one (a value option); the first such
    // argument gives the value, without one pair of enclosing quotes.
    const std::vector<VX::String> arguments = VX::Platform::SplitCommandLine(line);
    const char16_t last = option.GetData()[option.GetLength() - 1];
    const bool takesValue = last == u'=' || last == u':';
    const VX::String upperOption = option.ToUpper();
    const VX::String* match = nullptr;
    for (const VX::String& argument : arguments)
    {
        const VX::String upper = argument.ToUpper();
        if (takesValue ? BeginsWith(upper, upperOption) : upper == upperOption)
        {
            match = &argument;
            break;
        }
    }
    FUZZ_CHECK(found == (match != nullptr));
    if (!found)
    {
        FUZZ_CHECK(value.IsEmpty());
    }
    else if (!takesValue)
    {
        FUZZ_CHECK(value.IsEmpty());
    }
    else
    {
        VX::String expected = match->Mid(option.GetLength());
        const int32_t length = expected.GetLength();
        if (length >= 2 && expected.GetData()[0] == u'"' && expected.GetData()[length - 1] == u'"')
            expected = expected.Mid(1, length - 2);
        FUZZ_CHECK(value == expected);
    }

    // Joining the arguments again and splitting the result gives them back whole.
    std::vector<std::string> utf8;
    for (const VX::String& argument : arguments)
        utf8.emplace_back(argument.ToUTF8().GetData());
    std::vector<const char*> argv;
    for (const std::string& argument : utf8)
        argv.push_back(argument.c_str());
    const std::string joined = VX::Platform::JoinCommandLine(int(argv.size()), argv.data());
    const std::vector<VX::String> again =
        VX::Platform::SplitCommandLine(VX::Platform::DecodeArgument(joined.c_str()));
    FUZZ_CHECK(again.size() == arguments.size());
    for (size_t i = 0; i < again.size() && i < arguments.size(); ++i)
        FUZZ_CHECK(again[i] == arguments[i]);
    return 0;
}
