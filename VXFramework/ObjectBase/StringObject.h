#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// The text form of a held text: a copy of it.
StringT<char16_t, char> StringToString(const StringT<char16_t, char>& text);

// A text value held as an object: the data of text list items, clipboard texts and notifications.
using LStringObject = LWrapperStringable<StringT<char16_t, char>, &StringToString, LTaggableObject>;

// A new text value holding a copy of the text.
RCPtr<LStringObject> NewStringObject(const StringT<char16_t, char>& text);

} // namespace VX
