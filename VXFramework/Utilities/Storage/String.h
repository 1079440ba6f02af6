#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/LBuffer.h"
#include "VXFramework/Utilities/Storage/StringFwd.h"

#include <cstdint>
#include <type_traits>

namespace VX
{

// Whether a string of these units is the UTF-16 form. The UTF-16-only members are constrained by it
// rather than by a class member, which clang 14 does not find in an out-of-line definition.
template <class C> inline constexpr bool IsWideUnit = std::is_same_v<C, char16_t>;

template <class C, class O> class StringArrayT;

// The framework's string. StringT<char16_t,char> holds UTF-16 text, StringT<char,char16_t> UTF-8;
// O names the other unit type, which the conversions go to and from.
//
// The buffer holds the units and one zero unit. Copies share the buffer; a writer takes a private
// one first. Between Lock and Unlock the buffer is unshareable and its size is the locked size.
// All empty strings of one unit type share one buffer.
//
// Writing more text into a locked string than its locked size holds (Assign, operator=, Format,
// Insert) grows the locked buffer: the pointer that Lock returned is then stale and GetData gives
// the current one.
template <class C, class O> class StringT
{
    static_assert((std::is_same_v<C, char16_t> && std::is_same_v<O, char>) ||
                      (std::is_same_v<C, char> && std::is_same_v<O, char16_t>),
                  "StringT is UTF-16 with UTF-8 or UTF-8 with UTF-16");
    static constexpr bool Wide = std::is_same_v<C, char16_t>;
    template <class, class> friend class StringT;

public:
    // A length or count meaning "the whole text".
    static constexpr int32_t WholeText = 0x7FFFFFFE;

    StringT();
    StringT(const StringT& other);
    StringT(const C* text);
    // The other form, converted (invalid input is converted up to the faulty sequence).
    StringT(const O* text);
    StringT(const StringT<O, C>& other);
    // One unit gets its own buffer, even the zero unit.
    explicit StringT(C unit);
    virtual ~StringT() = default;

    StringT& operator=(const StringT& other);

    // The first maxLength units (negative or WholeText: all); in place when locked.
    void Assign(const C* text, int32_t maxLength);
    // The first maxLength units of the other form, converted.
    void Assign(const O* text, int32_t maxLength);
    void Empty();

    // The text must not be changed through this pointer; writers use Lock.
    const C* GetData() const { return static_cast<const C*>(m_buffer->GetData()); }
    int32_t GetLength() const;
    bool IsEmpty() const { return GetData()[0] == 0; }
    bool IsLocked() const { return !m_buffer->IsShareable(); }

    // A writable buffer of length units whose last unit is zero (0: the current length + 1).
    // Null when the string is already locked.
    C* Lock(int32_t length) requires IsWideUnit<C>;
    // 0, or 1 when the string was not locked.
    VXRESULT Unlock() requires IsWideUnit<C>;

    StringT& operator+=(const StringT& other) requires IsWideUnit<C>;
    StringT operator+(const StringT& other) const requires IsWideUnit<C>;
    // E_INVALIDARG for an index past the end.
    VXRESULT Insert(uint32_t index, const StringT& text) requires IsWideUnit<C>;
    VXRESULT Insert(uint32_t index, const C* text, uint32_t maxLength) requires IsWideUnit<C>;
    VXRESULT Insert(uint32_t index, const O* text, uint32_t maxLength) requires IsWideUnit<C>;
    StringT& AppendChar(C unit) requires IsWideUnit<C>;
    // Only a byte below 0x80 forms a character by itself.
    StringT& AppendChar(O byte) requires IsWideUnit<C>;

    // Ordinal comparison, unit by unit. A null or empty text equals exactly the empty string.
    bool operator==(const StringT& other) const;
    bool operator==(const C* text) const;
    bool operator==(const O* text) const;
    bool operator!=(const StringT& other) const { return !(*this == other); }
    bool operator!=(const C* text) const { return !(*this == text); }
    bool operator!=(const O* text) const { return !(*this == text); }
    bool operator<(const StringT& other) const;

    // Unit index of the first occurrence at or after start, or -1; an empty text is found at start.
    int32_t Find(const StringT& text, int32_t start = 0) const;
    int32_t FindChar(O byte, int32_t start) const requires IsWideUnit<C>;
    int32_t FindChar(C unit, int32_t start) const requires IsWideUnit<C>;
    // Index of the last occurrence, or -1; a byte that forms no character finds the terminator.
    int32_t ReverseFind(O byte) const requires IsWideUnit<C>;
    int32_t ReverseFind(C unit) const requires IsWideUnit<C>;

    // The pieces between separator units (any unit of the set). A text without separators is one
    // piece (an empty text one empty piece); a trailing separator adds no empty piece, so "a\n"
    // gives "a" and "a\n\nb" gives "a", "", "b". Include StringArray.h to use the result.
    StringArrayT<C, O> Split(const C* separators) const requires IsWideUnit<C>;

    // A negative start counts from the end; a negative count means up to the end.
    StringT Mid(int32_t start, int32_t count) const;
    StringT Mid(int32_t start) const;
    StringT Left(int32_t count) const;
    StringT Right(int32_t count) const;

    // ASCII letters only, as in the C locale.
    StringT ToUpper() const requires IsWideUnit<C>;
    StringT ToLower() const requires IsWideUnit<C>;
    // Unchanged when every unit is in the set.
    StringT TrimLeft(const C* set = u" \t\r\n") const requires IsWideUnit<C>;
    StringT TrimRight(const C* set = u" \t\r\n") const requires IsWideUnit<C>;
    StringT Trim() const requires IsWideUnit<C>;
    // A zero replacement leaves the string unchanged.
    StringT& ReplaceChars(const C* set, C replacement) requires IsWideUnit<C>;

    StringUTF8 ToUTF8() const requires IsWideUnit<C>;
    // printf-style, see StringFormat.h.
    StringT& Format(const C* format, ...) requires IsWideUnit<C>;
    static StringT FromFormat(const C* format, ...) requires IsWideUnit<C>;
    // Leading white space and a sign are accepted; no number gives 0.
    int32_t ToInt() const requires IsWideUnit<C>;
    double ToDouble() const requires IsWideUnit<C>;

    // Converts the other form into a new buffer that replaces buffer: 0, or E_FAIL when the text
    // holds a sequence that cannot be converted (the text before it is kept). A negative length
    // means the whole text with its terminating zero.
    static VXRESULT ConvertFrom(RCPtr<LIBuffer>& buffer, const O* text, int32_t length);

private:
    struct EmptyTag
    {
    };
    explicit StringT(EmptyTag);
    static const RCPtr<LIBuffer>& SharedEmptyBuffer();

    C* MutableData() { return static_cast<C*>(m_buffer->GetData()); }
    uint32_t BufferUnits() const { return m_buffer->GetSize() / sizeof(C); }
    StringT MidClipped(int64_t start, int64_t count) const;
    // Makes a locked buffer hold at least units units.
    void GrowLocked(uint32_t units);
    C* LockUnits(int32_t length);
    VXRESULT UnlockUnits();

    RCPtr<LIBuffer> m_buffer;
};

// The global empty strings; all empty strings share their buffers.
extern const String EmptyString;
extern const StringUTF8 EmptyStringUTF8;

// Decimal text with a point placed decimals digits from the right (none when decimals <= 0).
String ToString(int32_t value, int32_t decimals);
String ToString(uint32_t value, int32_t decimals);
// Fixed point with decimals digits (six when decimals < 0).
String ToString(double value, int32_t decimals);

extern template class StringT<char16_t, char>;
extern template class StringT<char, char16_t>;

} // namespace VX
