#include "VXFramework/ObjectBase/StringObject.h"

namespace VX
{

StringT<char16_t, char> StringToString(const StringT<char16_t, char>& text)
{
    return text;
}

RCPtr<LStringObject> NewStringObject(const StringT<char16_t, char>& text)
{
    return RCPtr<LStringObject>(new LStringObject(text));
}

} // namespace VX
