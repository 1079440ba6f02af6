#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// The text form of a held text: a copy of it.
String StringToString(const String& text);

// A text value held as an object: the data of text list items, clipboard texts and notifications.
using LStringObject = LWrapperStringable<String, &StringToString, LTaggableObject>;

// A new text value holding a copy of the text.
RCPtr<LStringObject> NewStringObject(const String& text);

} // namespace VX
