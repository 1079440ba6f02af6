// The simulated controller's scenario parser on any file text. A scenario it reads, written out
// and read again, is the same scenario.
#include "Tools/FwSim/ScenarioParser.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/Utf8Reference.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace
{

// The text without its first line, the header that differs at every write.
std::string_view Body(std::string_view text)
{
    const size_t nl = text.find('\n');
    return nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
}

void CheckDecode(std::string_view text)
{
    size_t used = 0;
    const std::u32string expected = fuzzref::DecodePrefix(text, used);
    const std::optional<std::wstring> decoded = fwsim::DecodeUtf8(text);
    FUZZ_CHECK(decoded.has_value() == (used == text.size()));
    if (decoded)
        FUZZ_CHECK(std::u32string(decoded->begin(), decoded->end()) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckDecode(text);

    fwsim::Scenario scenario;
    std::string error;
    if (!fwsim::ParseScenario(text, scenario, error))
    {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(error.empty());
    const std::string written = fwsim::FormatScenario(scenario);
    // A text field with a line break in it cannot be written; a file never gives one with '\n'.
    if (written.empty())
    {
        FUZZ_CHECK(scenario.manufacturer.find('\r') != std::string::npos ||
                   scenario.product.find('\r') != std::string::npos ||
                   scenario.serial.find('\r') != std::string::npos);
        return 0;
    }
    fwsim::Scenario again;
    FUZZ_CHECK(fwsim::ParseScenario(written, again, error));
    FUZZ_CHECK(Body(fwsim::FormatScenario(again)) == Body(written));
    return 0;
}
