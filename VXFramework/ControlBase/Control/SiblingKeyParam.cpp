/*
 * Makes the counted parameter that carries a key and its sending control to sibling controls; an
 * allocation failure in Create yields a null result rather than an exception.
 */
#include "VXFramework/ControlBase/Control/SiblingKeyParam.h"

#include "VXFramework/ControlBase/Control/Control.h"

#include <new>

namespace VX
{

LSiblingKeyParam::LSiblingKeyParam(const KeyCode& k, const RCPtr<LControl>& s) : key(k), sender(s) {}

LSiblingKeyParam::~LSiblingKeyParam() = default;

void LSiblingKeyParam::Create(RCPtr<LSiblingKeyParam>& out, const KeyCode& key, const RCPtr<LControl>& sender)
{
    try
    {
        out = RCPtr<LSiblingKeyParam>(new LSiblingKeyParam(key, sender));
    }
    catch (const std::bad_alloc&)
    {
        out = nullptr;
    }
}

} // namespace VX
