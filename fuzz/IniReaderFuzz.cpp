// The settings library's INI reader on any file text. What it reads, written and read again, must
// give the same settings and the same text: a save never loses or changes what was read.
#include "Prefwarden/IniFormat.h"
#include "Prefwarden/IniTree.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using prefwarden::IniFormat;
using prefwarden::IniTree;

namespace
{

bool SameNode(const IniTree::Node& a, const IniTree::Node& b)
{
    if (a.kind != b.kind || a.value != b.value || a.items != b.items ||
        a.children.size() != b.children.size())
        return false;
    for (auto i = a.children.begin(), j = b.children.begin(); i != a.children.end(); ++i, ++j)
        if (i->first != j->first || !SameNode(*i->second, *j->second))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    IniTree first;
    IniFormat::Parse(text, first);
    const std::string saved = IniFormat::Serialize(first, "Fuzz", "1_0_0");
    IniTree second;
    IniFormat::Parse(saved, second);
    FUZZ_CHECK(SameNode(first.Root(), second.Root()));
    FUZZ_CHECK(IniFormat::Serialize(second, "Fuzz", "1_0_0") == saved);

    // Any text without a zero byte survives escaping, as a name and as a value.
    if (text.find('\0') == std::string_view::npos)
    {
        for (const bool isName : {false, true})
        {
            std::string back;
            FUZZ_CHECK(IniFormat::Unescape(IniFormat::Escape(text, isName), back));
            FUZZ_CHECK(back == text);
        }
    }
    return 0;
}
