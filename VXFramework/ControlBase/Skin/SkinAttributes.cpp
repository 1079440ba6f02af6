#include "VXFramework/ControlBase/Skin/SkinAttributes.h"

#include "VXFramework/Utilities/Storage/TextConversion.h"

#include <cstring>

namespace VX
{

namespace
{

// At most one unit per byte; the units after a sequence that cannot be converted are dropped.
// Names and most values are ASCII, copied unit by unit up to the first other byte.
size_t SkinAttributeConvertInto(const char* text, size_t length, char16_t* target)
{
    size_t ascii = 0;
    while (ascii < length && static_cast<unsigned char>(text[ascii]) < 0x80)
    {
        target[ascii] = char16_t(text[ascii]);
        ++ascii;
    }
    const size_t written =
        ascii + ConvertUTF8toUTF16(text + ascii, length - ascii, target + ascii, length - ascii).written;
    target[written] = 0;
    return written;
}

} // namespace

void SkinAttributeList::ReadUtf8(const char* const* pairs)
{
    m_entries.clear();
    size_t units = 0;
    for (const char* const* text = pairs; *text; ++text)
        units += std::strlen(*text) + 1;
    if (m_units.size() < units)
        m_units.resize(units);
    char16_t* target = m_units.data();
    for (const char* const* pair = pairs; pair[0]; pair += 2)
    {
        Entry entry;
        const size_t nameLength = SkinAttributeConvertInto(pair[0], std::strlen(pair[0]), target);
        entry.name = View(target, nameLength);
        target += nameLength + 1;
        const size_t valueLength = SkinAttributeConvertInto(pair[1], std::strlen(pair[1]), target);
        entry.value = View(target, valueLength);
        target += valueLength + 1;
        m_entries.push_back(entry);
    }
    SortByName();
}

void SkinAttributeList::ReadMap(const std::map<String, String>& attributes)
{
    m_entries.clear();
    for (const auto& [name, value] : attributes)
        m_entries.push_back({View(name.GetData(), size_t(name.GetLength())),
                             View(value.GetData(), size_t(value.GetLength()))});
}

void SkinAttributeList::SortByName()
{
    // An element has a handful of attributes: insertion sort, stable so that of equal names the
    // first stays first.
    for (size_t i = 1; i < m_entries.size(); ++i)
    {
        const Entry moving = m_entries[i];
        size_t j = i;
        for (; j > 0 && moving.name < m_entries[j - 1].name; --j)
            m_entries[j] = m_entries[j - 1];
        m_entries[j] = moving;
    }
    size_t kept = 0;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (kept == 0 || m_entries[i].name != m_entries[kept - 1].name)
            m_entries[kept++] = m_entries[i];
    m_entries.resize(kept);
}

SkinAttributeList::View SkinAttributeList::ConvertUtf8(const char* text, size_t length,
                                                       std::vector<char16_t>& units)
{
    if (units.size() < length + 1)
        units.resize(length + 1);
    return View(units.data(), SkinAttributeConvertInto(text, length, units.data()));
}

String SkinAttributeList::ToString(View text)
{
    String result;
    if (!text.empty())
        result.Assign(text.data(), int32_t(text.size()));
    return result;
}

} // namespace VX
