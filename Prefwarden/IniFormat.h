#pragma once

#include "Prefwarden/IniTree.h"

#include <string>
#include <string_view>

namespace prefwarden
{

// Reads and writes the text form of an IniTree (the format described in Prefwarden.h).
class IniFormat
{
public:
    // Never fails: whatever cannot be read is skipped.
    static void Parse(std::string_view text, IniTree& tree);
    static std::string Serialize(const IniTree& tree, std::string_view productName, std::string_view version);

    static std::string Escape(std::string_view text, bool isName);
    // False for a bad escape or a raw control byte.
    static bool Unescape(std::string_view raw, std::string& text);
};

} // namespace prefwarden
