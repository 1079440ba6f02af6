// Bytes as a line of an umockdev script: control bytes as '^' and the byte + 64, '^' itself as "^`".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport
{

inline std::string UmockdevScriptBytes(const std::vector<uint8_t>& bytes)
{
    std::string out;
    for (uint8_t b : bytes)
    {
        if (b < 32)
        {
            out.push_back('^');
            out.push_back(char(b + 64));
        }
        else if (b == '^')
            out += "^`";
        else
            out.push_back(char(b));
    }
    return out;
}

} // namespace TestSupport
