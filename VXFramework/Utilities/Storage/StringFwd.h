#pragma once

namespace VX
{

// The string types by name, for headers that need no more of them (String.h defines them).
template <class C, class O> class StringT;
using String = StringT<char16_t, char>;
using StringUTF8 = StringT<char, char16_t>;

} // namespace VX
