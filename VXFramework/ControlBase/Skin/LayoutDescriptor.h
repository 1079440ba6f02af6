#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

// One axis's position rule: where the control's anchor point lies.
struct PositionSpec
{
    float anchor = 0.0f;
    int32_t mode = 1; // 0 the parent's frame, 1 its client area, 2 the control named by toControl
    String toControl;
    float rel = 0.0f;
    double abs = 0.0;
    bool docked = false;

    // The name counts only while the mode refers to a named control.
    bool operator==(const PositionSpec& other) const;
    bool operator!=(const PositionSpec& other) const { return !(*this == other); }
};

// One axis's size rule.
struct SizeSpec
{
    int32_t mode = 2; // 0 the parent's frame, 1 its client area, 2 the control itself, 3 a named control
    String toControl;
    float rel = 0.0f;
    double abs = 0.0;

    bool operator==(const SizeSpec& other) const;
    bool operator!=(const SizeSpec& other) const { return !(*this == other); }
};

// One axis's minimum or maximum: an absolute size, or one relative to a named child ("Children"
// for all of them).
struct LimitSpec
{
    bool named = false;
    String toControl;
    float rel = 0.0f;
    double abs = 0.0;

    bool operator==(const LimitSpec& other) const;
    bool operator!=(const LimitSpec& other) const { return !(*this == other); }
};

// A control's placement rules, painting and tab flags and text overflow, as the skin gives them.
// Controls work on their own copy (Clone) so that a change never reaches the skin.
class LLayoutDescriptor : public virtual LRefCountedObject
{
public:
    enum PositionMode : int32_t
    {
        PositionParent = 0,
        PositionClient = 1,
        PositionNamed = 2,
    };
    enum SizeMode : int32_t
    {
        SizeParent = 0,
        SizeClient = 1,
        SizeSelf = 2,
        SizeNamed = 3,
    };
    enum TextOverflow : int32_t
    {
        OverflowClip = 0,
        OverflowExpand = 1,
        OverflowWrap = 2,
    };

    static RCPtr<LLayoutDescriptor> Create();
    RCPtr<LLayoutDescriptor> Clone() const;
    RCPtr<LRefCountedObject> CreateCopy() const override;

    // Position and size references (not the limits) that name oldName name newName afterwards.
    void RenameReference(const String& oldName, const String& newName);

    // axis 0 is X, any other value Y.
    void GetAxisSpecs(int32_t axis, PositionSpec& position, SizeSpec& size) const;
    void SetAxisSpecs(int32_t axis, const PositionSpec& position, const SizeSpec& size);
    void GetAxisSizeLimits(int32_t axis, LimitSpec& minimum, LimitSpec& maximum) const;
    void SetAxisSizeLimits(int32_t axis, const LimitSpec& minimum, const LimitSpec& maximum);

    bool m_clipToParent = true;
    int32_t m_zOrder = 0;
    int32_t m_tabStop = 0; // negative: not focusable
    bool m_isVisible = true;
    bool m_enabled = true;
    bool m_xIsDocked = false;
    bool m_yIsDocked = false;

    float m_xPlacementAnchor = 0.0f;
    int32_t m_xPositionMode = PositionClient;
    String m_xPositionToControl;
    float m_xPositionRel = 0.0f;
    double m_xPositionAbs = 0.0;

    float m_yPlacementAnchor = 0.0f;
    int32_t m_yPositionMode = PositionClient;
    String m_yPositionToControl;
    float m_yPositionRel = 0.0f;
    double m_yPositionAbs = 0.0;

    int32_t m_xSizeMode = SizeSelf;
    String m_xSizeToControl;
    float m_xSizeRel = 0.0f;
    double m_xSizeAbs = 16.0;

    int32_t m_ySizeMode = SizeSelf;
    String m_ySizeToControl;
    float m_ySizeRel = 0.0f;
    double m_ySizeAbs = 40.0;

    bool m_xMinSizeNamed = false;
    String m_xMinSizeToControl;
    float m_xMinSizeRel = 0.0f;
    double m_xMinSizeAbs = 0.0;

    bool m_yMinSizeNamed = false;
    String m_yMinSizeToControl;
    float m_yMinSizeRel = 0.0f;
    double m_yMinSizeAbs = 0.0;

    bool m_xMaxSizeNamed = false;
    String m_xMaxSizeToControl;
    float m_xMaxSizeRel = 0.0f;
    double m_xMaxSizeAbs = 0.0; // 0: no maximum

    bool m_yMaxSizeNamed = false;
    String m_yMaxSizeToControl;
    float m_yMaxSizeRel = 0.0f;
    double m_yMaxSizeAbs = 0.0;

    String m_textDecoration;
    int32_t m_textOverflowXType = OverflowClip;
    int32_t m_textOverflowYType = OverflowClip;
    int32_t m_layoutOrder = 0;

protected:
    LLayoutDescriptor() = default;
    LLayoutDescriptor(const LLayoutDescriptor&) = default;
};

} // namespace VX
