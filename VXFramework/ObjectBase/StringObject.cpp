/*
 * Gives text objects their text form and creates new ones holding a copy of a text.
 */
#include "VXFramework/ObjectBase/StringObject.h"

namespace VX
{

String StringToString(const String& text)
{
    return text;
}

RCPtr<LStringObject> NewStringObject(const String& text)
{
    // The returned pointer takes the new object's first reference, raising its count from 0 to 1.
    return RCPtr<LStringObject>(new LStringObject(text));
}

} // namespace VX
