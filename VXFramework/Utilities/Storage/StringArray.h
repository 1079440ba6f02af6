#pragma once

#include "VXFramework/Utilities/Storage/Array.h"
#include "VXFramework/Utilities/Storage/String.h"
#include "VXFramework/Utilities/Storage/WideChar.h"

#include <cstdint>
#include <type_traits>

namespace VX
{

// An array of strings with two searches.
template <class C, class O> class StringArrayT : public Array<StringT<C, O>>
{
public:
    // First index at or after start whose element matches text, or -1. Case-insensitive matching
    // folds the ASCII letters only, as in the C locale.
    int32_t Find(const StringT<C, O>& text, bool caseSensitive, int32_t start = 0) const
    {
        const int32_t count = this->GetCount();
        if (start < 0)
            start = 0;
        for (int32_t i = start; i < count; ++i)
        {
            const StringT<C, O>& item = this->GetData()[i];
            if (caseSensitive ? item == text : (item.GetData() == text.GetData() || EqualNoCase(item, text)))
                return i;
        }
        return -1;
    }

    // Index of the last element whose text is exactly at data (the pointer, not the content), or -1:
    // turns the character pointer of a stored element back into its index.
    int32_t IndexOfBuffer(const C* data) const
    {
        for (int32_t i = this->GetCount() - 1; i >= 0; --i)
            if (this->GetData()[i].GetData() == data)
                return i;
        return -1;
    }

private:
    static bool EqualNoCase(const StringT<C, O>& a, const StringT<C, O>& b)
    {
        if constexpr (std::is_same_v<C, char16_t>)
        {
            return WcsICmp(a.GetData(), b.GetData()) == 0;
        }
        else
        {
            const int32_t length = a.GetLength();
            if (length != b.GetLength())
                return false;
            for (int32_t i = 0; i < length; ++i)
                if (TowLower(char16_t(static_cast<unsigned char>(a.GetData()[i]))) !=
                    TowLower(char16_t(static_cast<unsigned char>(b.GetData()[i]))))
                    return false;
            return true;
        }
    }
};

using StringArray = StringArrayT<char16_t, char>;

} // namespace VX
