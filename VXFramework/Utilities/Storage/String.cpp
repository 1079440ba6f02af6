/*
 * Implements StringT, a copy-on-write string whose units sit in a reference-counted LStringBuffer
 * holding the text and one terminating zero; one form keeps UTF-16 units, the other UTF-8 bytes.
 * Unlocked strings share buffers, so copying copies the pointer and every change builds a new
 * buffer; their length is the buffer's unit count minus one. Lock makes the buffer private and
 * unshareable so a caller can write into it. While a string is locked, its length is found by
 * scanning for the zero, and copies take its text rather than its buffer. Empty unlocked strings
 * share one buffer that is never freed, and ConvertFrom moves text between the two forms.
 */
#include "VXFramework/Utilities/Storage/String.h"

#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Utilities/Storage/StringArray.h"
#include "VXFramework/Utilities/Storage/StringFormat.h"
#include "VXFramework/Utilities/Storage/TextConversion.h"
#include "VXFramework/Utilities/Storage/WideChar.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

namespace VX
{

namespace
{

size_t UnitLength(const char16_t* text, size_t maxCount)
{
    return WcsNLen(text, maxCount);
}

size_t UnitLength(const char* text, size_t maxCount)
{
    return strnlen(text, maxCount);
}

// A maxLength argument as a unit count: negative means no limit.
size_t MaxUnits(int64_t maxLength)
{
    return maxLength < 0 ? SIZE_MAX : size_t(maxLength);
}

// The product is taken in 64 bits, so it cannot wrap. For example, 0x80000000 char16_t units need
// 2^32 bytes, one past UINT32_MAX, and throw instead of wrapping to 0.
uint32_t ByteCount(uint64_t units, size_t unitSize)
{
    const uint64_t bytes = units * unitSize;
    if (bytes > UINT32_MAX)
        ThrowBadAlloc();
    return uint32_t(bytes);
}

template <class C> RCPtr<LIBuffer> NewBuffer(const C* text, size_t length)
{
    // Allocates length + 1 zero-filled units, so the unit after the copied text is already the
    // terminator. For 3 char16_t units that is 8 bytes.
    RCPtr<LIBuffer> buffer = LStringBuffer::Create(ByteCount(uint64_t(length) + 1, sizeof(C)), 0, true);
    if (length != 0)
        std::memcpy(buffer->GetData(), text, length * sizeof(C));
    return buffer;
}

// Inserts the first maxLength units of text (of either unit type); nothing is built for a bad index.
template <class S, class T> VXRESULT InsertPart(S& string, uint32_t index, const T* text, uint32_t maxLength)
{
    if (index > uint32_t(string.GetLength()))
        return E_INVALIDARG;
    S part;
    // A count at or above WholeText is passed as WholeText itself, so a large unsigned count is
    // not cast to a negative int32_t.
    part.Assign(text, maxLength >= uint32_t(S::WholeText) ? S::WholeText : int32_t(maxLength));
    return string.Insert(index, part);
}

} // namespace

template <class C, class O> const RCPtr<LIBuffer>& StringT<C, O>::SharedEmptyBuffer()
{
    // Never destroyed, so that strings made or dropped by other static destructors stay valid.
    static const StringT* empty = new StringT(EmptyTag{});
    return empty->m_buffer;
}

// Builds a single zero unit, the buffer that SharedEmptyBuffer hands to every unlocked empty
// string.
template <class C, class O>
StringT<C, O>::StringT(EmptyTag) : m_buffer(LStringBuffer::Create(sizeof(C), 0, true))
{
}

// Shares the empty buffer, so a default string allocates nothing.
template <class C, class O> StringT<C, O>::StringT() : m_buffer(SharedEmptyBuffer()) {}

template <class C, class O> StringT<C, O>::StringT(const StringT& other)
{
    // A locked source's buffer is unshareable, so this copy gets its own buffer holding the source
    // text up to its first zero. An unlocked source is shared by pointer.
    if (other.IsLocked())
    {
        m_buffer = SharedEmptyBuffer();
        Assign(other.GetData(), WholeText);
    }
    else
    {
        m_buffer = other.m_buffer;
    }
}

template <class C, class O> StringT<C, O>::StringT(const C* text) : m_buffer(SharedEmptyBuffer())
{
    Assign(text, WholeText);
}

template <class C, class O> StringT<C, O>::StringT(const O* text) : m_buffer(SharedEmptyBuffer())
{
    // Null or empty text keeps the shared empty buffer; other text is converted from the other
    // form.
    if (text && *text)
        ConvertFrom(m_buffer, text, -1);
}

template <class C, class O> StringT<C, O>::StringT(const StringT<O, C>& other) : m_buffer(SharedEmptyBuffer())
{
    if (other.IsEmpty())
        return;
    // The whole text with its terminator, which a locked source may lack within its size.
    const StringT<O, C> terminated(other);
    ConvertFrom(m_buffer, terminated.GetData(), -1);
}

template <class C, class O> StringT<C, O>::StringT(C unit)
{
    const C units[2] = {unit, 0};
    // A zero unit gives length 0, so the new buffer holds only the terminator and the string is
    // empty.
    m_buffer = NewBuffer(units, unit ? 1 : 0);
}

template <class C, class O> StringT<C, O>& StringT<C, O>::operator=(const StringT& other)
{
    if (this == &other)
        return *this;
    // Buffers are shared only when neither side is locked. A locked target must keep the private
    // buffer its caller may be writing into, and a locked source's buffer cannot be shared, so in
    // both cases the text is copied.
    if (!IsLocked() && !other.IsLocked())
        m_buffer = other.m_buffer;
    else
        Assign(other.GetData(), WholeText);
    return *this;
}

template <class C, class O> void StringT<C, O>::Assign(const C* text, int32_t maxLength)
{
    if (!text || !*text || maxLength == 0)
    {
        Empty();
        return;
    }
    // maxLength bounds the scan, so Assign("abcdef", 3) takes "abc".
    const size_t length = UnitLength(text, MaxUnits(maxLength));
    // An unlocked string gets a fresh buffer, which leaves any other owners of the old one
    // untouched.
    if (!IsLocked())
    {
        m_buffer = NewBuffer(text, length);
        return;
    }
    const C* data = GetData();
    // A locked buffer is reused when length + 1 units fit; otherwise it is grown in place, keeping
    // the lock.
    if (length + 1 > BufferUnits())
    {
        // Growing may move the block; keep a copy of text when it lies inside it.
        const bool inside = text >= data && text < data + BufferUnits();
        const std::basic_string<C> saved =
            inside ? std::basic_string<C>(text, length) : std::basic_string<C>();
        GrowLocked(uint32_t(length + 1));
        if (inside)
            text = saved.c_str();
    }
    C* target = MutableData();
    // Uses memmove because text may lie inside this buffer, for instance a tail of the string
    // itself.
    std::memmove(target, text, length * sizeof(C));
    target[length] = 0;
}

template <class C, class O> void StringT<C, O>::Assign(const O* text, int32_t maxLength)
{
    if (!text || !*text || maxLength == 0)
    {
        Empty();
        return;
    }
    const size_t limit = MaxUnits(maxLength);
    const size_t length = UnitLength(text, limit);
    // The whole text converts with its terminator; a cut one converts the units given.
    const int32_t count = length < limit ? -1 : int32_t(length);
    if (!IsLocked())
    {
        ConvertFrom(m_buffer, text, count);
        return;
    }
    // A locked string must keep its buffer, so the text is converted into a temporary buffer and
    // then copied in by the same-form Assign.
    RCPtr<LIBuffer> converted;
    ConvertFrom(converted, text, count);
    Assign(static_cast<const C*>(converted->GetData()), WholeText);
}

template <class C, class O> void StringT<C, O>::Empty()
{
    // A locked string keeps its buffer and only zeroes the first unit, so the pointer returned by
    // Lock stays valid.
    if (IsLocked())
        MutableData()[0] = 0;
    else
        m_buffer = SharedEmptyBuffer();
}

template <class C, class O> int32_t StringT<C, O>::GetLength() const
{
    // An unlocked buffer holds exactly the text plus one zero: 6 units give length 5. A locked
    // buffer may be larger than its text, so it is scanned, but never past its size.
    if (!IsLocked())
        return int32_t(BufferUnits()) - 1;
    return int32_t(UnitLength(GetData(), BufferUnits()));
}

template <class C, class O> void StringT<C, O>::GrowLocked(uint32_t units)
{
    // The buffer is private while locked, so the resize cannot reach another owner.
    m_buffer->SetSize(ByteCount(units, sizeof(C)));
}

template <class C, class O> C* StringT<C, O>::LockUnits(int32_t length)
{
    // Returns null when the string is already locked or the length is negative. length counts
    // units including the terminator; 0 means the current text plus its zero.
    if (IsLocked() || length < 0)
        return nullptr;
    if (length == 0)
        length = GetLength() + 1;
    const uint32_t bytes = ByteCount(uint32_t(length), sizeof(C));
    // A buffer with other owners is first replaced by a private CopyRange copy, which keeps the
    // leading bytes and zero-fills the rest, so the other owners never see writes. Lock(2) on
    // "abc" copies 4 bytes ("ab"); the zero written below then leaves "a".
    if (m_buffer->GetRefCount() > 1)
    {
        RCPtr<LIBuffer> copy = m_buffer->CopyRange(bytes, 0);
        if (!copy)
            VX_THROW_FROM(std::runtime_error, "", "VX::StringT<wchar_t,char>::Lock");
        m_buffer = copy;
    }
    m_buffer->SetUnshareable(true);
    m_buffer->SetSize(bytes);
    C* data = MutableData();
    // The last unit is always zero, so the text is terminated within the locked size even if the
    // caller writes nothing.
    data[length - 1] = 0;
    return data;
}

template <class C, class O> VXRESULT StringT<C, O>::UnlockUnits()
{
    // S_FALSE reports that the string was not locked.
    if (!IsLocked())
        return S_FALSE;
    const size_t length = UnitLength(GetData(), BufferUnits());
    // Text that ended up empty goes back to the shared empty buffer. Any other text makes its
    // buffer shareable again, trimmed to the text plus one zero, which restores the size-based
    // GetLength.
    if (length == 0)
    {
        m_buffer = SharedEmptyBuffer();
        return S_OK;
    }
    m_buffer->SetUnshareable(false);
    m_buffer->SetSize(ByteCount(uint64_t(length) + 1, sizeof(C)));
    // A writer that used the terminator's unit too leaves no zero behind.
    MutableData()[length] = 0;
    return S_OK;
}

template <class C, class O> bool StringT<C, O>::operator==(const StringT& other) const
{
    // The same buffer means equal text without comparing; otherwise the lengths are compared
    // first, then the units.
    if (m_buffer.Get() == other.m_buffer.Get())
        return true;
    const int32_t length = GetLength();
    return length == other.GetLength() &&
           std::memcmp(GetData(), other.GetData(), size_t(length) * sizeof(C)) == 0;
}

template <class C, class O> bool StringT<C, O>::operator==(const C* text) const
{
    if (!text || !*text)
        return IsEmpty();
    const size_t length = size_t(GetLength());
    // The scan of text stops at length + 1 units, so long text costs no more. "abc" against "abcd"
    // finds 4 units, not 3, and is unequal.
    return UnitLength(text, length + 1) == length && std::memcmp(GetData(), text, length * sizeof(C)) == 0;
}

template <class C, class O> bool StringT<C, O>::operator==(const O* text) const
{
    if (!text || !*text)
        return IsEmpty();
    // text is converted to this form first, then compared unit by unit.
    const StringT converted(text);
    return *this == converted.GetData();
}

template <class C, class O> bool StringT<C, O>::operator<(const StringT& other) const
{
    if (m_buffer.Get() == other.m_buffer.Get())
        return false;
    using Unsigned = std::make_unsigned_t<C>;
    const C* a = GetData();
    const C* b = other.GetData();
    const int32_t lengthA = GetLength();
    const int32_t lengthB = other.GetLength();
    const int32_t common = std::min(lengthA, lengthB);
    for (int32_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return Unsigned(a[i]) < Unsigned(b[i]);
    return lengthA < lengthB;
}

template <class C, class O> int32_t StringT<C, O>::Find(const StringT& text, int32_t start) const
{
    const int32_t length = GetLength();
    // A negative start counts as 0.
    if (start < 0)
        start = 0;
    const int32_t needleLength = text.GetLength();
    // An empty needle matches at start, even when start lies past the end.
    if (needleLength == 0)
        return start;
    const C* data = GetData();
    const C* needle = text.GetData();
    // i is 64-bit, so i + needleLength cannot overflow near INT32_MAX.
    for (int64_t i = start; i + needleLength <= length; ++i)
        if (std::memcmp(data + i, needle, size_t(needleLength) * sizeof(C)) == 0)
            return int32_t(i);
    return -1;
}

template <class C, class O> StringT<C, O> StringT<C, O>::MidClipped(int64_t start, int64_t count) const
{
    // 64-bit arithmetic: start + count cannot wrap, and a window that lies wholly before the
    // text is empty rather than "up to the end".
    const int64_t length = GetLength();
    const bool toEnd = count < 0;
    // A negative start counts from the end: with length 5, start -2 becomes 3. If it is still
    // negative, count loses the part before the text. For example, start -7 and count 4 become
    // start -2, then count 2 from 0, the first two units.
    if (start < 0)
    {
        start += length;
        if (start < 0)
        {
            if (!toEnd)
                count += start;
            start = 0;
        }
    }
    // A negative count means up to the end.
    if (toEnd)
        count = length - start;
    if (start >= length || count <= 0)
        return StringT();
    if (start + count > length)
        count = length - start;
    // The whole text of an unlocked string is returned by sharing its buffer. A locked string's
    // text is copied instead.
    if (start == 0 && count == length && !IsLocked())
        return *this;
    StringT result;
    result.m_buffer = NewBuffer(GetData() + start, size_t(count));
    return result;
}

template <class C, class O> StringT<C, O> StringT<C, O>::Mid(int32_t start, int32_t count) const
{
    return MidClipped(start, count);
}

template <class C, class O> StringT<C, O> StringT<C, O>::Mid(int32_t start) const
{
    return MidClipped(start, int64_t(GetLength()) - start);
}

template <class C, class O> StringT<C, O> StringT<C, O>::Left(int32_t count) const
{
    return MidClipped(0, count);
}

template <class C, class O> StringT<C, O> StringT<C, O>::Right(int32_t count) const
{
    // Right(2) on "hello" is MidClipped(-2, 2): start 3 and count 2 give "lo". Right(9) turns
    // start -9 into -4, cutting count to 5 from 0, which gives the whole text.
    return MidClipped(-int64_t(count), count);
}

template <class C, class O>
VXRESULT StringT<C, O>::ConvertFrom(RCPtr<LIBuffer>& buffer, const O* text, int32_t length)
{
    // A null or empty text, or a zero length, gives the shared empty buffer and S_OK.
    if (!text || !*text || length == 0)
    {
        buffer = SharedEmptyBuffer();
        return S_OK;
    }
    if constexpr (Wide)
    {
        // UTF-8 to UTF-16: at most one unit per byte.
        const size_t count = length < 0 ? std::strlen(text) + 1 : size_t(length);
        // Allocates count + 1 units, so the forced zero at target[count] fits even when the output
        // fills all count units.
        RCPtr<LIBuffer> fresh = LStringBuffer::Create(ByteCount(uint64_t(count) + 1, sizeof(C)), 0, true);
        auto* target = static_cast<char16_t*>(fresh->GetData());
        const ConversionOutcome done = ConvertUTF8toUTF16(text, count, target, count);
        target[count] = 0;
        // The buffer is trimmed to the text found before the first zero, plus one terminator. When
        // the terminator was converted too, the scan stops there.
        fresh->SetSize(ByteCount(uint64_t(WcsNLen(target, count + 1)) + 1, sizeof(C)));
        buffer = fresh;
        // Whatever was written is kept even when the outcome is not ConversionOK; E_FAIL only
        // reports that outcome.
        return done.result == ConversionResult::ConversionOK ? S_OK : E_FAIL;
    }
    else
    {
        // UTF-16 to UTF-8: at most four bytes per unit.
        const size_t count = length < 0 ? WcsNLen(text, 0xFFFFFFFEu) + 1 : size_t(length);
        // A 3-unit text converted with its terminator has count 4 and gets 17 bytes: 16 for output
        // and a last byte that always stays zero.
        const uint32_t bytes = ByteCount(uint64_t(count) * 4 + 1, 1);
        RCPtr<LIBuffer> fresh = LStringBuffer::Create(bytes, 0, true);
        auto* target = static_cast<char*>(fresh->GetData());
        const ConversionOutcome done = ConvertUTF16toUTF8(text, count, target, bytes - 1);
        target[bytes - 1] = 0;
        fresh->SetSize(uint32_t(strnlen(target, bytes)) + 1);
        buffer = fresh;
        return done.result == ConversionResult::ConversionOK ? S_OK : E_FAIL;
    }
}

// The UTF-8 form is instantiated here, after every member it has and before the UTF-16-only ones:
// an explicit instantiation takes only the members defined above it (clang 14 would otherwise
// also instantiate members whose constraints the form does not meet).
template class StringT<char, char16_t>;

template <class C, class O> C* StringT<C, O>::Lock(int32_t length) requires IsWideUnit<C>
{
    return LockUnits(length);
}

template <class C, class O> VXRESULT StringT<C, O>::Unlock() requires IsWideUnit<C>
{
    return UnlockUnits();
}

// Reads other's length before anything changes. total counts the terminator, and a total above
// WholeText throws.
template <class C, class O>
StringT<C, O>& StringT<C, O>::operator+=(const StringT& other) requires IsWideUnit<C>
{
    const int32_t added = other.GetLength();
    if (added == 0)
        return *this;
    const int32_t length = GetLength();
    const uint64_t total = uint64_t(length) + uint64_t(added) + 1;
    if (total > uint64_t(WholeText))
        ThrowBadAlloc();
    const bool wasLocked = IsLocked();
    if (wasLocked)
    {
        GrowLocked(uint32_t(total));
        MutableData()[total - 1] = 0;
    }
    else
    {
        LockUnits(int32_t(total));
    }
    // Read the source only now: appending a string to itself may have moved the block.
    std::memmove(MutableData() + length, other.GetData(), size_t(added) * sizeof(C));
    if (!wasLocked)
        UnlockUnits();
    return *this;
}

template <class C, class O>
StringT<C, O> StringT<C, O>::operator+(const StringT& other) const requires IsWideUnit<C>
{
    // result starts out sharing this buffer; += gives it a private one through LockUnits, so this
    // string is left unchanged.
    StringT result(*this);
    result += other;
    return result;
}

template <class C, class O>
VXRESULT StringT<C, O>::Insert(uint32_t index, const StringT& text) requires IsWideUnit<C>
{
    // An index past the end is rejected. Otherwise the text is appended at the end, prepended at
    // 0, or built from Left, text and Mid: "abc" at 1 in "xy" gives "xabcy".
    const uint32_t length = uint32_t(GetLength());
    if (index > length)
        return E_INVALIDARG;
    if (index == length)
        *this += text;
    else if (index == 0)
        *this = text + *this;
    else
        *this = Left(int32_t(index)) + text + Mid(int32_t(index));
    return S_OK;
}

template <class C, class O>
VXRESULT StringT<C, O>::Insert(uint32_t index, const C* text, uint32_t maxLength) requires IsWideUnit<C>
{
    return InsertPart(*this, index, text, maxLength);
}

template <class C, class O>
VXRESULT StringT<C, O>::Insert(uint32_t index, const O* text, uint32_t maxLength) requires IsWideUnit<C>
{
    return InsertPart(*this, index, text, maxLength);
}

template <class C, class O> StringT<C, O>& StringT<C, O>::AppendChar(C unit) requires IsWideUnit<C>
{
    // Appends through Insert with a count of 1. A zero unit makes Assign empty the part, so
    // nothing is added.
    Insert(uint32_t(GetLength()), &unit, 1);
    return *this;
}

template <class C, class O> StringT<C, O>& StringT<C, O>::AppendChar(O byte) requires IsWideUnit<C>
{
    // The single byte goes through the UTF-8 conversion on its own before it is appended.
    Insert(uint32_t(GetLength()), &byte, 1);
    return *this;
}

template <class C, class O>
int32_t StringT<C, O>::FindChar(O byte, int32_t start) const requires IsWideUnit<C>
{
    StringT needle;
    needle.Assign(&byte, 1);
    return Find(needle, start);
}

template <class C, class O>
int32_t StringT<C, O>::FindChar(C unit, int32_t start) const requires IsWideUnit<C>
{
    return Find(StringT(unit), start);
}

template <class C, class O> int32_t StringT<C, O>::ReverseFind(O byte) const requires IsWideUnit<C>
{
    StringT converted;
    converted.Assign(&byte, 1);
    // A zero byte converts to an empty string whose first unit is its terminator, so the search
    // returns the length.
    return ReverseFind(converted.GetData()[0]);
}

template <class C, class O>
StringArrayT<C, O> StringT<C, O>::Split(const C* separators) const requires IsWideUnit<C>
{
    StringArrayT<C, O> pieces;
    const C* data = GetData();
    const int32_t length = GetLength();
    const auto isSeparator = [separators](C unit)
    {
        for (const C* s = separators; s && *s; ++s)
            if (*s == unit)
                return true;
        return false;
    };
    // Each separator ends a piece, so "a,,b" split on "," gives "a", "", "b". A trailing separator
    // adds no empty last piece, and an empty string gives one empty piece. Null separators give
    // the whole text as one piece.
    int32_t start = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        if (!isSeparator(data[i]))
            continue;
        pieces.Add(Mid(start, i - start));
        start = i + 1;
    }
    if (start < length || pieces.GetCount() == 0)
        pieces.Add(Mid(start, length - start));
    return pieces;
}

template <class C, class O> int32_t StringT<C, O>::ReverseFind(C unit) const requires IsWideUnit<C>
{
    const int32_t length = GetLength();
    // A zero unit matches the terminator, which sits at the length.
    if (unit == 0)
        return length;
    const C* data = GetData();
    for (int32_t i = length - 1; i >= 0; --i)
        if (data[i] == unit)
            return i;
    return -1;
}

template <class C, class O> StringT<C, O> StringT<C, O>::ToUpper() const requires IsWideUnit<C>
{
    // Works unit by unit on a copy, so each unit of a surrogate pair is passed to TowUpper
    // separately.
    std::u16string units(GetData(), size_t(GetLength()));
    for (char16_t& unit : units)
        unit = TowUpper(unit);
    return StringT(units.c_str());
}

template <class C, class O> StringT<C, O> StringT<C, O>::ToLower() const requires IsWideUnit<C>
{
    std::u16string units(GetData(), size_t(GetLength()));
    for (char16_t& unit : units)
        unit = TowLower(unit);
    return StringT(units.c_str());
}

template <class C, class O> StringT<C, O> StringT<C, O>::TrimLeft(const C* set) const requires IsWideUnit<C>
{
    const size_t skipped = set ? WcsSpn(GetData(), set) : 0;
    if (skipped == size_t(GetLength()))
        return *this;
    // The remaining text, starting from the first unit that is not in set.
    return Mid(int32_t(skipped));
}

template <class C, class O> StringT<C, O> StringT<C, O>::TrimRight(const C* set) const requires IsWideUnit<C>
{
    int32_t length = GetLength();
    // A null or empty set returns the string unchanged; otherwise the loop steps back over
    // trailing units found in set.
    if (!set || !*set)
        return *this;
    const C* data = GetData();
    while (length > 0 && WcsChr(set, data[length - 1]))
        --length;
    return Left(length);
}

template <class C, class O> StringT<C, O> StringT<C, O>::Trim() const requires IsWideUnit<C>
{
    return TrimLeft().TrimRight();
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::ReplaceChars(const C* set, C replacement) requires IsWideUnit<C>
{
    if (replacement == 0 || !set || !*set)
        return *this;
    std::u16string units(GetData(), size_t(GetLength()));
    bool changed = false;
    // WcsCSpn counts units not in set, which moves the loop from one match to the next. For
    // "a/b\c" with set "\/", the matches are at 1 and then 1 + 1 + 1 = 3.
    for (size_t i = WcsCSpn(units.c_str(), set); i < units.size();
         i += 1 + WcsCSpn(units.c_str() + i + 1, set))
    {
        units[i] = replacement;
        changed = true;
    }
    // The string is reassigned only when something changed, so an untouched unlocked string keeps
    // sharing its buffer.
    if (changed)
        Assign(units.c_str(), WholeText);
    return *this;
}

template <class C, class O> StringUTF8 StringT<C, O>::ToUTF8() const requires IsWideUnit<C>
{
    return StringUTF8(*this);
}

template <class C, class O> StringT<C, O>& StringT<C, O>::Format(const C* format, ...) requires IsWideUnit<C>
{
    va_list args;
    va_start(args, format);
    const std::u16string text = VFormatText(format, args);
    va_end(args);
    // Assigning the formatted text keeps a locked string's own buffer.
    Assign(text.c_str(), WholeText);
    return *this;
}

template <class C, class O>
StringT<C, O> StringT<C, O>::FromFormat(const C* format, ...) requires IsWideUnit<C>
{
    va_list args;
    va_start(args, format);
    const std::u16string text = VFormatText(format, args);
    va_end(args);
    return StringT(text.c_str());
}

template <class C, class O> int32_t StringT<C, O>::ToInt() const requires IsWideUnit<C>
{
    return WToI(GetData());
}

template <class C, class O> double StringT<C, O>::ToDouble() const requires IsWideUnit<C>
{
    return WToF(GetData());
}

// The UTF-16 form is instantiated after every member, including those only it has.
template class StringT<char16_t, char>;

const String EmptyString;
const StringUTF8 EmptyStringUTF8;

namespace
{

String PlaceDecimalPoint(String text, int32_t decimals)
{
    // A decimals of 0 or less leaves the digits as they are.
    if (decimals <= 0)
        return text;
    // A minus sign stays in front of the padding zeros: -5 with two decimals is -.05.
    const bool negative = !text.IsEmpty() && text.GetData()[0] == u'-';
    String digits = negative ? text.Mid(1) : text;
    // Pads with leading zeros until there are at least as many digits as decimals. 5 with two
    // decimals becomes "05", split is 0, and the result is ".05"; 1234 gives "12.34".
    while (digits.GetLength() < decimals)
        digits = String(u"0") + digits;
    const int32_t split = digits.GetLength() - decimals;
    String result = digits.Left(split) + String(u".") + digits.Mid(split);
    return negative ? String(u"-") + result : result;
}

} // namespace

String ToString(int32_t value, int32_t decimals)
{
    return PlaceDecimalPoint(String::FromFormat(u"%d", value), decimals);
}

String ToString(uint32_t value, int32_t decimals)
{
    return PlaceDecimalPoint(String::FromFormat(u"%lu", value), decimals);
}

String ToString(double value, int32_t decimals)
{
    // A negative decimals uses the format's default precision. Otherwise a format such as "%.2lf"
    // is built first ("%%" yields one "%") and then applied, so 3.14159 with 2 gives "3.14".
    if (decimals < 0)
        return String::FromFormat(u"%lf", value);
    const String format = String::FromFormat(u"%%.%dlf", decimals);
    return String::FromFormat(format.GetData(), value);
}

} // namespace VX
