/*
 * Creates key params; Create reports an allocation failure as a null out pointer instead of
 * throwing.
 */
#include "VXFramework/Application/KeyParam.h"

#include <new>

namespace VX
{

void LKeyParam::Create(RCPtr<LKeyParam>& out, const KeyCode& key, int32_t pressState)
{
    try
    {
        out = RCPtr<LKeyParam>(new LKeyParam(key, pressState));
    }
    catch (const std::bad_alloc&)
    {
        out = nullptr;
    }
}

String LKeyParam::ToString() const
{
    return key.ToString();
}

} // namespace VX
