// The updater's command-line option parser on any command line. The first byte picks the option;
// the rest is the command line as the program receives it (UTF-8).
#include "Engine/UpdateProcessor.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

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
};

std::u16string Text(const VX::String& s)
{
    return std::u16string(s.GetData(), size_t(s.GetLength()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::u16string option = kOptions[data[0] % std::size(kOptions)];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const VX::String commandLine(bytes.c_str());

    VX::String value(u"stale");
    const bool found = LUpdateProcessor::GetCommandLineOption(commandLine, VX::String(option.c_str()), value);

    const std::u16string line = Text(commandLine);
    const std::u16string got = Text(value);
    std::u16string upper = line;
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    const size_t at = upper.find(option);
    // Found only where the option stands, and the value always comes from after it.
    FUZZ_CHECK(!found || at != std::u16string::npos);
    FUZZ_CHECK(got.empty() || (found && line.find(got, at + option.size()) != std::u16string::npos));
    if (option.back() != u'=')
    {
        FUZZ_CHECK(got.empty());
        return 0;
    }
    if (at == std::u16string::npos)
        return 0;
    const size_t end = at + option.size();
    // A value runs to the next blank unless it is quoted; a closed quote is not part of it.
    if (end < line.size() && line[end] != u'"')
        FUZZ_CHECK(got.find(u' ') == std::u16string::npos);
    if (end < line.size() && line[end] == u'"' && line.find(u'"', end + 1) != std::u16string::npos)
        FUZZ_CHECK(got.find(u'"') == std::u16string::npos);
    return 0;
}
