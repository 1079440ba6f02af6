#pragma once

#include "VXFramework/ControlBase/Control/Control.h"

#include <cstdint>

namespace VX
{

// A thin bar between panes of one parent that the user drags to move the boundary between them
// ("Framework.SplitterH" moves along Y, "Framework.SplitterV" along X). The panes are laid out
// relative to the splitter; while dragged, the splitter resizes the pane its own position names
// (the attached pane) and keeps the pointer within what the panes' minimum and maximum sizes
// allow. The same limits are checked again when the window is resized.
class LSplitterBase : public LControl
{
public:
    static constexpr int32_t LookNormal = 0;
    static constexpr int32_t LookHover = 1;
    static constexpr int32_t LookPressed = 2;
    static constexpr int32_t LookFocusOffset = 3;
    static constexpr int32_t LookDisabled = 6;
    // The pointer's range when nothing limits the drag.
    static constexpr double UnlimitedDrag = 4503599627370496.0; // 2^52

    LSplitterBase(const RCPtr<LControl>& parent, const String& name, int32_t orientation);
    ~LSplitterBase() override;

    // 0: moves along Y, 1: along X.
    int32_t GetOrientation() const { return m_orientation; }
    // The pointer's allowed range on the moving axis during a drag (parent content coordinates).
    double GetDragMin() const { return m_dragMin; }
    double GetDragMax() const { return m_dragMax; }
    const RCPtr<LControl>& GetAttachedPane() const { return m_attachedPane; }

    VXRESULT Initialize() override;
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override;
    void BeginDrag() override;
    void ConstrainDragRect(RectT<double>& area) override;
    void ApplyDragDelta(const RCPtr<LPointWithModifiersParam>& param) override;
    void EndDrag() override;
    VXRESULT HandleWindowResize(const PointT<int32_t>& size) override;

private:
    int32_t MovingAxis() const { return m_orientation == 0 ? 1 : 0; }
    double PositionOnAxis() const;
    void ChooseLook();
    // Narrows [lower, upper] (splitter positions) by the pane the splitter's position names, with
    // its size s; a resize keeps the lower limit at 0 or above.
    void LimitByNamedPane(LControl* pane, double s, bool resize, double& lower, double& upper) const;
    // Narrows [lower, upper] by every later sibling laid out relative to the splitter. A resize
    // counts only a sibling whose minimum or maximum is in force, with the size its rules give.
    void LimitBySiblings(bool resize, double& lower, double& upper);

    int32_t m_orientation;
    double m_dragMin = 0.0;
    double m_dragMax = UnlimitedDrag;
    double m_savedPositionAbs = 0.0;
    float m_savedPositionRel = 0.0f;
    RCPtr<LControl> m_attachedPane;
    double m_attachedPaneSizeAbs = 0.0;
    // The drag switched the splitter's own position rule: its end puts the rule back (the
    // attached pane is let go when the dragging condition goes, which may come first).
    bool m_positionSwitched = false;
};

class LSplitterH : public LSplitterBase
{
public:
    LSplitterH(const RCPtr<LControl>& parent, const String& name) : LSplitterBase(parent, name, 0) {}
};

class LSplitterV : public LSplitterBase
{
public:
    LSplitterV(const RCPtr<LControl>& parent, const String& name) : LSplitterBase(parent, name, 1) {}
};

} // namespace VX
