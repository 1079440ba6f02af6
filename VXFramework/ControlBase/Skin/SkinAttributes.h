#pragma once

#include "VXFramework/Utilities/Storage/String.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace VX
{

// The attributes of one element while its start is handled, as views: of the parser's text
// converted into units kept from one element to the next, or of the strings of a map. A document
// of thousands of elements then makes no string per attribute; only what a descriptor keeps
// becomes a String. Every name and value is followed by a zero unit. The entries are in the order
// of a map of strings (by name, unit by unit), the first of equal names kept.
class SkinAttributeList
{
public:
    using View = std::u16string_view;
    struct Entry
    {
        View name;
        View value;
    };

    // The parser's pairs (name, value, ..., null), UTF-8; replaces the entries.
    void ReadUtf8(const char* const* pairs);
    // Views of the map's strings, which must outlive the entries.
    void ReadMap(const std::map<String, String>& attributes);

    const Entry* begin() const { return m_entries.data(); }
    const Entry* end() const { return m_entries.data() + m_entries.size(); }
    // The value of that name, or null.
    const View* Find(View name) const
    {
        for (const Entry& entry : m_entries)
            if (entry.name == name)
                return &entry.value;
        return nullptr;
    }

    // UTF-8 text converted into units, zero-terminated; the view stays valid until the next call.
    // Converted up to the first sequence that cannot be, as String does.
    static View ConvertUtf8(const char* text, size_t length, std::vector<char16_t>& units);
    static String ToString(View text);
    static bool Equal(View text, const String& other)
    {
        return text == View(other.GetData(), size_t(other.GetLength()));
    }

private:
    void SortByName();

    std::vector<Entry> m_entries;
    std::vector<char16_t> m_units;
};

// The order of a map of strings (unit by unit), which also finds a key by a view of its text.
struct SkinNameOrder
{
    using is_transparent = void;
    static std::u16string_view Units(const String& text)
    {
        return std::u16string_view(text.GetData(), size_t(text.GetLength()));
    }
    static std::u16string_view Units(std::u16string_view text) { return text; }
    template <class A, class B> bool operator()(const A& a, const B& b) const { return Units(a) < Units(b); }
};

} // namespace VX
