/*
 * Clone copies a descriptor for reuse under another name: the copy shares the skin, layout, create
 * parameters, parent pointer and cached create function, but holds its own child list.
 */
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"

namespace VX
{

RCPtr<LControlDescriptor> LControlDescriptor::Clone(const String& newName) const
{
    const RCPtr<LControlDescriptor> clone(
        new LControlDescriptor(m_class, newName.IsEmpty() ? m_name : newName, m_parent));
    clone->m_skin = m_skin;
    clone->m_layout = m_layout;
    clone->m_createParameters = m_createParameters;
    clone->m_createFunction = m_createFunction;
    // Each child pointer is added to the clone's own array, so adding to or removing from either
    // list leaves the other unchanged.
    const int32_t count = m_children.GetCount();
    for (int32_t i = 0; i < count; ++i)
        clone->m_children.Add(m_children.GetAt(uint32_t(i)));
    return clone;
}

} // namespace VX
