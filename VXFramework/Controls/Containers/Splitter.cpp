/*
 * Moves a splitter along one axis by dragging and resizes the pane that its layout position is
 * named after. BeginDrag takes the splitter's position off that pane and records the pane's size.
 * It also turns the minimum and maximum sizes of that pane, and of later siblings laid out against
 * the splitter, into a range for the pointer. ConstrainDragRect hands that range to the drag,
 * ApplyDragDelta sets the pane's size from each delta, and EndDrag names the pane again.
 * HandleWindowResize uses the same limits to grow or shrink the pane when a resize leaves the
 * splitter outside them.
 */
#include "VXFramework/Controls/Containers/Splitter.h"

#include "VXFramework/Application/CursorName.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace VX
{

namespace
{

// Layouts that differ by less than this are the same.
constexpr double LayoutEpsilon = 2.220446049250313e-15;

// True only on the change where the bit rises: set now and clear before.
bool Became(const LConditionsParam& param, int32_t bit)
{
    return (param.newConditions & bit) && !(param.oldConditions & bit);
}

bool Went(const LConditionsParam& param, int32_t bit)
{
    // True only on the change where the bit falls: set before and clear now.
    return (param.oldConditions & bit) && !(param.newConditions & bit);
}

double OnAxis(const PointT<double>& point, int32_t axis)
{
    // Axis 0 is X; any other value gives Y.
    return axis == 0 ? point.x : point.y;
}

double SizeOnAxis(const LControl& control, int32_t axis)
{
    return axis == 0 ? control.GetRect().width : control.GetRect().height;
}

// The size a control's own rules give it on the axis, and the size it gets once its minimum and
// maximum apply.
void RuleSizes(LControl& control, int32_t axis, double& rules, double& limited)
{
    // Both results stay at the current size when there is no parent, no layout, or the layout
    // cannot be computed.
    rules = limited = SizeOnAxis(control, axis);
    LControl* parent = control.GetParent().Get();
    if (!parent || !control.GetLayout())
        return;
    RectT<double> clientRect;
    parent->GetLookClientRect(clientRect, -1);
    // The frame is the parent's rectangle placed so the client area's origin is at zero. A client
    // area at (4, 20) gives a frame starting at (-4, -20).
    const RectT<double> frame(-clientRect.x, -clientRect.y, parent->GetRect().width,
                              parent->GetRect().height);
    const PointT<double> client(clientRect.width, clientRect.height);
    RectT<double> rect;
    if (FAILED(control.ComputeLayout(control.GetLayout().Get(), frame, client, parent->GetScrollOffset(),
                                     false, PointT<double>(), rect)))
        return;
    PointT<double> position(rect.x, rect.y);
    PointT<double> size(rect.width, rect.height);
    // The size is taken before and after the limits. Rules giving 80 under a minimum of 100 yield
    // rules 80 and limited 100.
    rules = OnAxis(size, axis);
    control.ApplyMinimumSize(position, size);
    control.ApplyMaximumSize(position, size);
    limited = OnAxis(size, axis);
}

} // namespace

LSplitterBase::LSplitterBase(const RCPtr<LControl>& parent, const String& name, int32_t orientation)
    : LControl(parent, name), m_orientation(orientation)
{
}

LSplitterBase::~LSplitterBase() = default;

double LSplitterBase::PositionOnAxis() const
{
    return MovingAxis() == 0 ? GetRect().x : GetRect().y;
}

VXRESULT LSplitterBase::Initialize()
{
    // A failed base initialization returns before the check and the cursor are set.
    const VXRESULT result = LControl::Initialize();
    if (FAILED(result))
        return result;
    // A splitter whose position names a pane the skin does not have could never move it.
    if (GetLayout() && GetParent())
    {
        PositionSpec position;
        SizeSpec size;
        GetLayout()->GetAxisSpecs(MovingAxis(), position, size);
        if (position.mode == LLayoutDescriptor::PositionNamed)
            GetParent()->RequirePart<LControl>(position.toControl, VX_FUNCTION);
    }
    // Orientation 0 takes the north-south sizing cursor; any other orientation takes the west-east
    // one.
    SetCursor(
        LControlServices::Get().GetCursor(m_orientation == 0 ? CursorName::SizeNS : CursorName::SizeWE));
    return result;
}

void LSplitterBase::OnConditionChange(const RCPtr<LConditionsParam>& conditions)
{
    // ChooseLook runs even without condition data.
    if (conditions)
    {
        // Every press clears the drag mode, so it is set again at the start of each drag.
        if (Became(*conditions, ConditionLeftDragging))
            SetDragMode(DragMoveScrolling, m_orientation == 0 ? 2 : 1);
        else if (Went(*conditions, ConditionLeftDragging))
            m_attachedPane = nullptr;
    }
    ChooseLook();
}

void LSplitterBase::ChooseLook()
{
    // A disabled splitter shows only the disabled look, without the focus offset.
    if (!IsEnabled(true))
    {
        SetLook(LookDisabled);
        return;
    }
    const bool hover = IsHovered();
    const bool capture = HasCapture();
    const bool dragging = ComputeConditions() & ConditionLeftDragging;
    const int32_t focus = HasFocus() ? LookFocusOffset : 0;
    int32_t look = LookNormal;
    // While captured and dragging, the pressed look shows only with the pointer over the splitter,
    // and the hover look shows otherwise. Being captured without dragging gives the normal look.
    // For example, a focused splitter dragged with the pointer off it gets LookHover plus
    // LookFocusOffset.
    if (capture && dragging)
        look = hover ? LookPressed : LookHover;
    else if (hover && !capture)
        look = LookHover;
    SetLook(look + focus);
}

void LSplitterBase::LimitByNamedPane(LControl* pane, double s, bool resize, double& lower,
                                     double& upper) const
{
    const int32_t axis = MovingAxis();
    const double x = PositionOnAxis();
    PointT<double> minimum;
    PointT<double> maximum;
    pane->GetMinimumSize(minimum);
    pane->GetMaximumSize(maximum);
    const double m = OnAxis(minimum, axis);
    const double big = OnAxis(maximum, axis);
    // The splitter may move back until the pane is at its minimum. With x 300, size 200 and
    // minimum 50, lower becomes 150. During a resize, lower is never below 0.
    double low = x - (s - m);
    if (resize)
        low = std::max(low, 0.0);
    lower = std::max(lower, low);
    // A maximum of 0 or less sets no upper bound. Otherwise a maximum of 400 from the same case
    // gives 500. Both bounds only ever tighten.
    if (big > 0)
        upper = std::min(upper, x + (big - s));
}

void LSplitterBase::LimitBySiblings(bool resize, double& lower, double& upper)
{
    const RCPtr<LControl> parent = GetParent();
    if (!parent)
        return;
    const int32_t axis = MovingAxis();
    const double x = PositionOnAxis();
    const ChildControlList& siblings = parent->GetChildren();
    const int32_t own = siblings.IndexOf(this);
    // Only siblings after the splitter in insertion order are checked.
    for (int32_t i = own + 1; i < siblings.GetCount(); ++i)
    {
        const RCPtr<LControl> pane = siblings.GetAt(i, ChildControlList::Insertion);
        if (!pane->GetLayout())
            continue;
        PositionSpec position;
        SizeSpec size;
        pane->GetLayout()->GetAxisSpecs(axis, position, size);
        // A sibling counts when its size is named after this splitter, or when its position is
        // named after it and its size is not self-sized.
        const bool bySize = size.mode == LLayoutDescriptor::SizeNamed && size.toControl == GetName();
        const bool byPosition = position.mode == LLayoutDescriptor::PositionNamed &&
                                position.toControl == GetName() && size.mode != LLayoutDescriptor::SizeSelf;
        if (!bySize && !byPosition)
            continue;
        const float rel = bySize ? size.rel : position.rel;
        double s = SizeOnAxis(*pane, axis);
        if (resize)
        {
            double limited = s;
            // During a resize, s becomes the size the rules give, not the current one.
            RuleSizes(*pane, axis, s, limited);
            // Only a pane held by its minimum or maximum asks the splitter to move.
            if (std::fabs(limited - s) < LayoutEpsilon)
                continue;
        }
        PointT<double> minimum;
        PointT<double> maximum;
        pane->GetMinimumSize(minimum);
        pane->GetMaximumSize(maximum);
        const double m = OnAxis(minimum, axis);
        const double big = OnAxis(maximum, axis);
        // A relative part means the pane is on the far side. With rules 80 and minimum 100 during
        // a resize, upper becomes x - 20, which pushes the splitter back by 20.
        if (rel != 0)
        {
            // The pane shrinks as the splitter moves forward.
            upper = std::min(upper, x + (s - m));
            if (big > 0)
                lower = std::max(lower, x - (big - s));
        }
        else
        {
            // Without a relative part the pane grows as the splitter moves forward, bounded as in
            // LimitByNamedPane.
            lower = std::max(lower, x - (s - m));
            if (big > 0)
                upper = std::min(upper, x + (big - s));
        }
    }
}

void LSplitterBase::BeginDrag()
{
    RCPtr<LControl> self(this);
    const int32_t axis = MovingAxis();
    const double x = PositionOnAxis();
    // Lower starts at 0, and upper starts at UnlimitedDrag until a pane limits it.
    double lower = 0.0;
    double upper = UnlimitedDrag;
    m_attachedPane = nullptr;
    if (GetLayout() && GetParent())
    {
        PositionSpec position;
        SizeSpec size;
        GetLayout()->GetAxisSpecs(axis, position, size);
        if (position.mode == LLayoutDescriptor::PositionNamed)
            m_attachedPane = GetParent()->FindChild(position.toControl);
        // A named pane without a layout is treated as no pane; then the splitter's position stays
        // named and is not switched.
        if (m_attachedPane && m_attachedPane->GetLayout())
        {
            m_savedPositionAbs = position.abs;
            m_savedPositionRel = position.rel;
            // The splitter follows the pointer alone during the drag.
            position.mode = LLayoutDescriptor::PositionClient;
            position.rel = 0.0f;
            position.abs = x;
            SetAxisSpecs(axis, position, size);
            m_positionSwitched = true;
            PositionSpec panePosition;
            SizeSpec paneSize;
            m_attachedPane->GetLayout()->GetAxisSpecs(axis, panePosition, paneSize);
            // The pane's absolute size at the start of the drag is the base that every delta is
            // added to.
            m_attachedPaneSizeAbs = paneSize.abs;
            LimitByNamedPane(m_attachedPane.Get(), paneSize.abs, false, lower, upper);
        }
        else
            m_attachedPane = nullptr;
    }
    LimitBySiblings(false, lower, upper);
    // The bounds move into pointer coordinates. With the press at 310, x 300, lower 150 and upper
    // 500, the pointer range is 160 to 510.
    const double press = OnAxis(GetPressPoint(), axis);
    m_dragMin = press - x + lower;
    m_dragMax = press - x + upper;
    LControl::BeginDrag();
}

// Only the moving axis is bounded; the other axis of the area is left as it is.
void LSplitterBase::ConstrainDragRect(RectT<double>& area)
{
    if (MovingAxis() == 0)
    {
        area.x = m_dragMin;
        area.width = m_dragMax - m_dragMin;
    }
    else
    {
        area.y = m_dragMin;
        area.height = m_dragMax - m_dragMin;
    }
}

void LSplitterBase::ApplyDragDelta(const RCPtr<LPointWithModifiersParam>&)
{
    // Without an attached pane with a layout, no pane size changes.
    if (!m_attachedPane || !m_attachedPane->GetLayout())
        return;
    const int32_t axis = MovingAxis();
    PositionSpec position;
    SizeSpec size;
    m_attachedPane->GetLayout()->GetAxisSpecs(axis, position, size);
    // Each delta counts from the start of the drag, not from the last step. A recorded size of 200
    // and a delta of -30 give 170.
    size.abs = m_attachedPaneSizeAbs + OnAxis(GetDragDelta(), axis);
    m_attachedPane->SetAxisSpecs(axis, position, size);
}

void LSplitterBase::EndDrag()
{
    RCPtr<LControl> self(this);
    // Only a drag that switched the position restores it, and the flag is cleared so the restore
    // happens once.
    if (m_positionSwitched && GetLayout())
    {
        m_positionSwitched = false;
        // The reference name never changed: the splitter stays on the pane's new edge.
        const int32_t axis = MovingAxis();
        PositionSpec position;
        SizeSpec size;
        GetLayout()->GetAxisSpecs(axis, position, size);
        position.mode = LLayoutDescriptor::PositionNamed;
        position.abs = m_savedPositionAbs;
        position.rel = m_savedPositionRel;
        SetAxisSpecs(axis, position, size);
    }
    LControl::EndDrag();
}

VXRESULT LSplitterBase::HandleWindowResize(const PointT<int32_t>& size)
{
    RCPtr<LControl> self(this);
    // The base class resizes first, so the limits below use the new layout.
    LControl::HandleWindowResize(size);
    if (!GetLayout() || !GetParent())
        return S_OK;
    const int32_t axis = MovingAxis();
    double lower = 0.0;
    double upper = UnlimitedDrag;
    PositionSpec position;
    SizeSpec ownSize;
    GetLayout()->GetAxisSpecs(axis, position, ownSize);
    RCPtr<LControl> pane;
    if (position.mode == LLayoutDescriptor::PositionNamed)
        pane = GetParent()->FindChild(position.toControl);
    PositionSpec panePosition;
    SizeSpec paneSize;
    if (pane && pane->GetLayout())
    {
        pane->GetLayout()->GetAxisSpecs(axis, panePosition, paneSize);
        LimitByNamedPane(pane.Get(), paneSize.abs, true, lower, upper);
    }
    else
        pane = nullptr;
    // Siblings count only while their limits hold them away from their rule size.
    LimitBySiblings(true, lower, upper);
    // Crossed limits are swapped so the range check below stays ordered.
    if (lower > upper)
        std::swap(lower, upper);
    const double x = PositionOnAxis();
    // Without a named pane nothing is changed, even when the splitter is outside the range.
    if (pane && (x < lower || x > upper))
    {
        // Growing or shrinking the pane brings the splitter back inside.
        paneSize.abs += (x < lower ? lower : upper) - x;
        pane->SetAxisSpecs(axis, panePosition, paneSize);
        // Within the parent's own relayout the siblings do not follow the pane by themselves; the
        // later ones are laid out after this splitter.
        UpdateLayout();
    }
    // The result is always S_OK, whether or not the pane changed.
    return S_OK;
}

} // namespace VX
