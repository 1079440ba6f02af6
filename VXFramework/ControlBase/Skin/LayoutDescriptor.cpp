/*
 * Defines equality for the per-axis spec structs, creation and copying of layout descriptors, and
 * the moving of one axis's fields between the descriptor and those specs. The Get and Set pairs
 * use the same member order, so a spec read with GetAxisSpecs or GetAxisSizeLimits and written
 * back with the matching Set leaves the descriptor unchanged. Comparing specs instead of single
 * members lets a caller tell whether an axis's rule changed as a whole.
 */
#include "VXFramework/ControlBase/Skin/LayoutDescriptor.h"

namespace VX
{

// The target name is compared only in PositionNamed mode: two client-mode specs that differ only
// in toControl are equal.
bool PositionSpec::operator==(const PositionSpec& other) const
{
    if (anchor != other.anchor || mode != other.mode || rel != other.rel || abs != other.abs ||
        docked != other.docked)
        return false;
    return mode != LLayoutDescriptor::PositionNamed || toControl == other.toControl;
}

bool SizeSpec::operator==(const SizeSpec& other) const
{
    if (mode != other.mode || rel != other.rel || abs != other.abs)
        return false;
    // As for positions, toControl matters only when the mode is SizeNamed.
    return mode != LLayoutDescriptor::SizeNamed || toControl == other.toControl;
}

bool LimitSpec::operator==(const LimitSpec& other) const
{
    if (named != other.named || rel != other.rel || abs != other.abs)
        return false;
    // The name matters only while the limit refers to a named control.
    return !named || toControl == other.toControl;
}

RCPtr<LLayoutDescriptor> LLayoutDescriptor::Create()
{
    return RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
}

RCPtr<LLayoutDescriptor> LLayoutDescriptor::Clone() const
{
    // The copy starts with its own counts and is shareable, whatever this one is.
    return RCPtr<LLayoutDescriptor>(new LLayoutDescriptor(*this));
}

// Returns the same clone through the base type, for callers that copy any reference-counted
// object.
RCPtr<LRefCountedObject> LLayoutDescriptor::CreateCopy() const
{
    return RCPtr<LRefCountedObject>(Clone().Get());
}

// The rename does not depend on the mode, so a name stored under a non-named mode is renamed too.
void LLayoutDescriptor::RenameReference(const String& oldName, const String& newName)
{
    for (String* name : {&m_xPositionToControl, &m_yPositionToControl, &m_xSizeToControl, &m_ySizeToControl})
        if (*name == oldName)
            *name = newName;
}

// Copies this axis's six position members and four size members into the specs in one step, in the
// same order SetAxisSpecs writes them.
void LLayoutDescriptor::GetAxisSpecs(int32_t axis, PositionSpec& position, SizeSpec& size) const
{
    if (axis == 0)
    {
        position = {m_xPlacementAnchor, m_xPositionMode, m_xPositionToControl,
                    m_xPositionRel,     m_xPositionAbs,  m_xIsDocked};
        size = {m_xSizeMode, m_xSizeToControl, m_xSizeRel, m_xSizeAbs};
    }
    else
    {
        position = {m_yPlacementAnchor, m_yPositionMode, m_yPositionToControl,
                    m_yPositionRel,     m_yPositionAbs,  m_yIsDocked};
        size = {m_ySizeMode, m_ySizeToControl, m_ySizeRel, m_ySizeAbs};
    }
}

void LLayoutDescriptor::SetAxisSpecs(int32_t axis, const PositionSpec& position, const SizeSpec& size)
{
    // Each assignment picks its target member by axis with a conditional lvalue, so every value
    // other than 0 writes the Y members.
    const bool x = axis == 0;
    (x ? m_xPlacementAnchor : m_yPlacementAnchor) = position.anchor;
    (x ? m_xPositionMode : m_yPositionMode) = position.mode;
    (x ? m_xPositionToControl : m_yPositionToControl) = position.toControl;
    (x ? m_xPositionRel : m_yPositionRel) = position.rel;
    (x ? m_xPositionAbs : m_yPositionAbs) = position.abs;
    (x ? m_xIsDocked : m_yIsDocked) = position.docked;
    (x ? m_xSizeMode : m_ySizeMode) = size.mode;
    (x ? m_xSizeToControl : m_ySizeToControl) = size.toControl;
    (x ? m_xSizeRel : m_ySizeRel) = size.rel;
    (x ? m_xSizeAbs : m_ySizeAbs) = size.abs;
}

// Reads each limit as its named flag, target name, relative part and absolute part.
void LLayoutDescriptor::GetAxisSizeLimits(int32_t axis, LimitSpec& minimum, LimitSpec& maximum) const
{
    if (axis == 0)
    {
        minimum = {m_xMinSizeNamed, m_xMinSizeToControl, m_xMinSizeRel, m_xMinSizeAbs};
        maximum = {m_xMaxSizeNamed, m_xMaxSizeToControl, m_xMaxSizeRel, m_xMaxSizeAbs};
    }
    else
    {
        minimum = {m_yMinSizeNamed, m_yMinSizeToControl, m_yMinSizeRel, m_yMinSizeAbs};
        maximum = {m_yMaxSizeNamed, m_yMaxSizeToControl, m_yMaxSizeRel, m_yMaxSizeAbs};
    }
}

void LLayoutDescriptor::SetAxisSizeLimits(int32_t axis, const LimitSpec& minimum, const LimitSpec& maximum)
{
    const bool x = axis == 0;
    (x ? m_xMinSizeNamed : m_yMinSizeNamed) = minimum.named;
    (x ? m_xMinSizeToControl : m_yMinSizeToControl) = minimum.toControl;
    (x ? m_xMinSizeRel : m_yMinSizeRel) = minimum.rel;
    (x ? m_xMinSizeAbs : m_yMinSizeAbs) = minimum.abs;
    (x ? m_xMaxSizeNamed : m_yMaxSizeNamed) = maximum.named;
    (x ? m_xMaxSizeToControl : m_yMaxSizeToControl) = maximum.toControl;
    (x ? m_xMaxSizeRel : m_yMaxSizeRel) = maximum.rel;
    (x ? m_xMaxSizeAbs : m_yMaxSizeAbs) = maximum.abs;
}

} // namespace VX
