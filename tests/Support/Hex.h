// Bytes as hex text, as the simulated controller's transcript and the record images write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "VXFramework/Utilities/Storage/Hex.h"

namespace TestSupport
{

inline std::string Hex(const uint8_t* data, size_t length, VX::HexCase letters = VX::HexCase::Lower)
{
    return VX::HexBytes(data, length, letters);
}

inline std::string Hex(const std::vector<uint8_t>& bytes, VX::HexCase letters = VX::HexCase::Lower)
{
    return VX::HexBytes(bytes.data(), bytes.size(), letters);
}

} // namespace TestSupport
