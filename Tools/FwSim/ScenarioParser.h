#pragma once

#include "Tools/FwSim/Scenario.h"

#include <optional>
#include <string>
#include <string_view>

namespace fwsim
{

// Reads scenario file text into out. On failure returns false and sets error to
// "line N: what is wrong" (or a message without a line for a missing key); out then holds a partial read.
bool ParseScenario(std::string_view text, Scenario& out, std::string& error);

// UTF-8 to the wide strings hidapi hands out; nullopt for malformed UTF-8.
std::optional<std::wstring> DecodeUtf8(std::string_view text);

} // namespace fwsim
