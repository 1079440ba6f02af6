/*
 * Scrolls a client area of a given extent, with the optional parts "corner", "hBar" and "vBar".
 * The extent is either set directly or derived from the children not docked on an axis (auto mask
 * bit 1 for X, bit 2 for Y, plus extra pixels). UpdateScrollbarLayout decides which bars show,
 * sizes them and fits their ranges, thumbs and steps to the viewport. A bar's value, a fraction of
 * the scroll span, sets the scroll offset through OnScrollbarValueChange, and OnScrollOffsetChange
 * writes the offset back to the bars with their change notification muted. The flags
 * m_updatingBars, m_settingOffset and m_inLayoutUpdate keep these paths from re-entering one
 * another.
 */
#include "VXFramework/Controls/ScrollView.h"

#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Controls/Scrollbar.h"
#include "VXFramework/Notification/AutoNotificationDisabler.h"
#include "VXFramework/Platform/KeyModifiers.h"

#include <algorithm>
#include <cmath>

namespace VX
{

namespace
{
// Extent differences within this amount on both axes count as no change.
constexpr double ExtentTolerance = 2.220446049250313e-15;
// Far below any row a drag or a step means, far above a double's error on row numbers.
constexpr double ScrollViewRowTolerance = 1e-6;
} // namespace

LScrollView::LScrollView(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LScrollView::~LScrollView() = default;

// A missing bar counts as not shown.
bool LScrollView::IsBarShown(const RCPtr<LScrollbar>& bar) const
{
    return bar && bar->IsVisible(0);
}

// Returns S_FALSE and notifies nobody when the size is unchanged within the tolerance; otherwise
// it stores the size, redoes the bar layout and then sends Nid::ClientExtentChange, pinning itself
// while handlers run.
VXRESULT LScrollView::SetClientExtent(const PointT<double>& size)
{
    if (std::fabs(size.x - m_clientExtent.x) <= ExtentTolerance &&
        std::fabs(size.y - m_clientExtent.y) <= ExtentTolerance)
        return S_FALSE;
    RCPtr<LControl> self(this);
    m_clientExtent = size;
    OnClientExtentChange();
    Notify(Nid::ClientExtentChange, nullptr);
    return S_OK;
}

void LScrollView::OnClientExtentChange()
{
    UpdateScrollbarLayout();
}

// Always S_OK, even when the recompute finds nothing to change.
VXRESULT LScrollView::SetAutoClientExtent(int32_t mask, int32_t extraWidth, int32_t extraHeight)
{
    m_autoExtentMask = mask;
    m_extraWidth = extraWidth;
    m_extraHeight = extraHeight;
    UpdateAutoClientExtent();
    return S_OK;
}

// Largest rounded right and bottom edge of the children, counting on each axis only those not
// docked on it; a child without layout counts on both. Starting at 0 means no children give (0,
// 0), and a child at x 10.4 with width 20 gives 30.
PointT<double> LScrollView::GetUndockedChildrenExtent() const
{
    PointT<double> extent(0, 0);
    const ChildControlList& children = GetChildren();
    for (int32_t i = 0; i < children.GetCount(); ++i)
    {
        const RCPtr<LControl>& child = children.GetAt(i, ChildControlList::Insertion);
        const LLayoutDescriptor* layout = child->GetLayout().Get();
        const RectT<double>& r = child->GetRect();
        if (!layout || !layout->m_xIsDocked)
            extent.x = std::max(extent.x, std::round(r.x + r.width));
        if (!layout || !layout->m_yIsDocked)
            extent.y = std::max(extent.y, std::round(r.y + r.height));
    }
    return extent;
}

VXRESULT LScrollView::UpdateAutoClientExtent()
{
    if (m_autoExtentMask == 0)
        return S_FALSE;
    // A mask outside 0 to 3 leaves the extent untouched.
    if (m_autoExtentMask > 3 || m_autoExtentMask < 0)
        return S_OK;
    const PointT<double> children = GetUndockedChildrenExtent();
    // Example: mask 2, children reaching 180 and extra height 20 give extent.y = 200 while x keeps
    // its current value.
    const PointT<double> candidate(children.x + m_extraWidth, children.y + m_extraHeight);
    PointT<double> extent = m_clientExtent;
    if (m_autoExtentMask & 1)
        extent.x = candidate.x;
    if (m_autoExtentMask & 2)
        extent.y = candidate.y;
    return SetClientExtent(extent);
}

PointT<double> LScrollView::GetScrollbarSize() const
{
    // With a corner, its width and height are the vertical and horizontal bar thicknesses; without
    // one, each bar measures itself and a missing bar counts 0.
    if (m_corner)
        return PointT<double>(m_corner->GetRect().width, m_corner->GetRect().height);
    return PointT<double>(m_vBar ? m_vBar->GetRect().width : 0.0, m_hBar ? m_hBar->GetRect().height : 0.0);
}

void LScrollView::GetViewportRect(RectT<double>& out) const
{
    GetLookClientRect(out, -1);
    out = RectT<double>(std::round(out.x), std::round(out.y), std::round(out.width), std::round(out.height));
    const PointT<double> thickness = GetScrollbarSize();
    if (IsBarShown(m_vBar))
        out.width -= thickness.x;
    if (IsBarShown(m_hBar))
        out.height -= thickness.y;
    // Clamped so a bar thicker than the area never gives a negative viewport.
    out.width = std::max(0.0, out.width);
    out.height = std::max(0.0, out.height);
}

void LScrollView::GetScrollRange(RectT<double>& out, LControl*)
{
    RectT<double> viewport;
    GetViewportRect(viewport);
    // An extent of 0 or less makes the axis unbounded; otherwise the largest offset is the extent
    // minus the viewport, never below 0 (500 against 200 gives 300).
    const double maxX =
        m_clientExtent.x > 0 ? std::max(0.0, m_clientExtent.x - viewport.width) : UnboundedRange;
    const double maxY =
        m_clientExtent.y > 0 ? std::max(0.0, m_clientExtent.y - viewport.height) : UnboundedRange;
    out = RectT<double>(0, 0, maxX, maxY);
}

VXRESULT LScrollView::UpdateScrollbarLayout()
{
    // Showing or hiding a bar changes the layout, which would come back here; the flag stops that
    // loop.
    if (m_updatingBars)
        return S_FALSE;
    RCPtr<LControl> self(this);
    m_updatingBars = true;
    const PointT<double> inUse = GetScrollbarSize();
    const double a = inUse.x;
    const double b = inUse.y;
    RectT<double> before;
    GetViewportRect(before);
    // A nonzero size in use means a bar's thickness was taken off the viewport, so adding it back
    // gives the area with no bars.
    const double fullWidth = before.width + (a > 0 ? m_barThickness.x : 0);
    const double fullHeight = before.height + (b > 0 ? m_barThickness.y : 0);
    UpdateAutoClientExtent();
    bool needV = m_clientExtent.y > fullHeight;
    // Example: full height 200, bar thickness 16, extent.y 190: once the horizontal bar is needed,
    // 190 > 184 and the vertical bar is needed too.
    const bool needH = m_clientExtent.x > fullWidth - (needV ? m_barThickness.x : 0);
    if (needH && !needV)
        needV = m_clientExtent.y > fullHeight - m_barThickness.y;
    ShowScrollbar(1, needV);
    ShowScrollbar(0, needH);
    UpdateScrollbars();
    // Compares the bars' new visibility with the sizes in use before, so only an actual change is
    // reported per axis.
    if (m_vBar && IsBarShown(m_vBar) != (a > 0))
        OnScrollbarVisibilityChange(1);
    if (m_hBar && IsBarShown(m_hBar) != (b > 0))
        OnScrollbarVisibilityChange(0);
    RectT<double> after;
    GetViewportRect(after);
    if (after.x != before.x || after.y != before.y || after.width != before.width ||
        after.height != before.height)
        OnClientAreaChange();
    // The extent is read again because the bars, being children, changed their rects.
    UpdateAutoClientExtent();
    m_updatingBars = false;
    return S_OK;
}

void LScrollView::ShowScrollbar(int32_t axis, bool show)
{
    const RCPtr<LScrollbar>& bar = axis == 0 ? m_hBar : m_vBar;
    if (!bar || IsBarShown(bar) == show)
        return;
    // With a corner part, the corner's size sets the bar thickness; otherwise the bar's own layout
    // does.
    LControl* target = m_corner ? m_corner.Get() : static_cast<LControl*>(bar.Get());
    // Across the bar: Y for the horizontal bar, X for the vertical one.
    const int32_t across = axis == 0 ? 1 : 0;
    PositionSpec position;
    SizeSpec size;
    if (target->GetLayout())
        target->GetLayout()->GetAxisSpecs(across, position, size);
    size.mode = LLayoutDescriptor::SizeSelf;
    // A hidden bar gets size 0 across its length, and its position spec is kept from the layout.
    size.abs = show ? (axis == 0 ? m_barThickness.y : m_barThickness.x) : 0.0;
    target->SetAxisSpecs(across, position, size);
}

void LScrollView::UpdateScrollbars()
{
    RectT<double> viewport;
    GetViewportRect(viewport);
    // Only bars attached to a parent are fitted.
    if (m_hBar && m_hBar->GetParent())
    {
        const double e = m_clientExtent.x;
        const double s = viewport.width;
        float f = 1.0f;
        float p = 1.0f;
        if (s < e)
        {
            f = static_cast<float>(s / e);
            // Example: extent 1000, viewport 250: thumb 0.25, page step 250 / 750 = 0.333 and line
            // step 0.0333; an extent that fits leaves both at 1.
            p = std::clamp(static_cast<float>(s / (e - s)), 0.0f, 1.0f);
        }
        m_hBar->SetValueRange(0, e - s, 0);
        m_hBar->m_thumbFraction = f;
        m_hBar->UpdateThumbSize();
        m_hBar->m_pageStep = p;
        m_hBar->m_lineStep = p / 10.0;
        // The offset follows the bar's fraction of the new span and is set only when it differs.
        const double pos = std::max(0.0, std::round((e - s) * m_hBar->GetValue()));
        if (pos != GetScrollOffset().x)
            SetScrollOffset(PointT<double>(pos, GetScrollOffset().y));
    }
    if (m_vBar && m_vBar->GetParent())
    {
        if (m_itemStepping)
        {
            // A row height below one pixel would divide the extent into nonsense.
            const double r = std::max(1, m_rowHeight);
            // Example: row height 20, extent 400 and viewport 130 give 20 rows and 6 visible, so
            // the line step is 1 / 14, the page step 6 / 14 and the thumb 6 / 20.
            const double rows = std::trunc(m_clientExtent.y / r);
            const double visible = std::trunc(viewport.height / r);
            const double line = visible < rows ? 1.0 / (rows - visible) : 1.0;
            m_vBar->m_lineStep = line;
            m_vBar->m_pageStep = std::min(1.0, visible * line);
            m_vBar->m_thumbFraction = visible < rows ? visible / rows : 1.0;
            m_vBar->UpdateThumbSize();
            // The current row is read before the range changes, so the same first row stays when
            // it is still within the new last row.
            const double row = m_vBar->GetValueScaled();
            const double last = std::max(0.0, rows - visible);
            m_vBar->SetValueRange(0, last, 0);
            m_vBar->SetValue(last > 0 ? std::min(row, last) / last : 0.0);
        }
        else
        {
            const double e = m_clientExtent.y;
            const double s = viewport.height;
            float f = 1.0f;
            float p = 1.0f;
            if (s < e)
            {
                f = static_cast<float>(s / e);
                p = std::clamp(static_cast<float>(s / (e - s)), 0.0f, 1.0f);
            }
            m_vBar->SetValueRange(0, e - s, 0);
            m_vBar->m_thumbFraction = f;
            m_vBar->UpdateThumbSize();
            m_vBar->m_pageStep = p;
            m_vBar->m_lineStep = p / 10.0;
            const double pos = std::max(0.0, std::round((e - s) * m_vBar->GetValue()));
            if (pos != GetScrollOffset().y)
                SetScrollOffset(PointT<double>(GetScrollOffset().x, pos));
        }
    }
}

// Only stores the setting; it takes effect on the next UpdateScrollbars.
void LScrollView::SetItemStepping(bool on, int32_t rowHeight)
{
    m_itemStepping = on;
    m_rowHeight = rowHeight;
}

Handled LScrollView::OnScrollbarValueChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                            const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> self(this);
    const PointT<double> offset = GetScrollOffset();
    if (m_hBar && sender.Get() == static_cast<const LNotificationDistributor*>(m_hBar.Get()))
    {
        // The horizontal offset is the bar's scaled value rounded to a pixel.
        SetScrollOffset(PointT<double>(std::round(m_hBar->GetValueScaled()), offset.y));
    }
    else if (m_vBar && sender.Get() == static_cast<const LNotificationDistributor*>(m_vBar.Get()))
    {
        const double scaled = m_vBar->GetValueScaled();
        // A step back by a page or a line lands a rounding error below the whole row it means.
        const double y = m_itemStepping
                             ? std::trunc(scaled + ScrollViewRowTolerance) * std::max(1, m_rowHeight)
                             : std::round(scaled);
        SetScrollOffset(PointT<double>(offset.x, y));
    }
    return Handled::Yes;
}

const PointT<double>& LScrollView::SetScrollOffset(const PointT<double>& offset)
{
    RCPtr<LControl> self(this);
    // Only the outermost call clears the flag, so UpdateContentExtent sees it through every nested
    // call.
    const bool outer = !m_settingOffset;
    m_settingOffset = true;
    const PointT<double>& result = LControl::SetScrollOffset(offset);
    if (outer)
        m_settingOffset = false;
    return result;
}

void LScrollView::OnScrollOffsetChange(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    RectT<double> viewport;
    GetViewportRect(viewport);
    const RCPtr<LScrollbar>* bars[2] = {&m_hBar, &m_vBar};
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const RCPtr<LScrollbar>& bar = *bars[axis];
        if (!bar)
            continue;
        const double span =
            std::max(0.0, axis == 0 ? m_clientExtent.x - viewport.width : m_clientExtent.y - viewport.height);
        const double along = axis == 0 ? newOffset.x : newOffset.y;
        // The bar follows the offset; its own change must not come back as a new offset.
        CAutoNotificationDisabler<LScrollView> quiet(GetLevel<LScrollView>(), bar.Get(), Nid::ValueChange);
        // Example: span 300 and offset 150 set the bar to 0.5; with no span the bar goes to 0.
        bar->SetValue(span > 0 ? along / span : 0.0);
    }
    LControl::OnScrollOffsetChange(oldOffset, newOffset);
}

void LScrollView::BeginLayoutUpdate()
{
    m_inLayoutUpdate = true;
    LControl::BeginLayoutUpdate();
}

void LScrollView::EndLayoutUpdate()
{
    LControl::EndLayoutUpdate();
    m_inLayoutUpdate = false;
    // UpdateContentExtent skipped this work during the update, so the extent and bars are redone
    // once here.
    UpdateAutoClientExtent();
    UpdateScrollbarLayout();
}

bool LScrollView::UpdateContentExtent(LControl* child)
{
    // While bars, offset or a layout update are in progress, only the base runs, to avoid
    // re-entering the bar layout.
    if (m_updatingBars || m_settingOffset || m_inLayoutUpdate)
        return LControl::UpdateContentExtent(child);
    const LLayoutDescriptor* layout = child ? child->GetLayout().Get() : nullptr;
    // A child docked on both axes never counts towards the auto extent, so only the bar layout is
    // redone.
    if (layout && layout->m_xIsDocked && layout->m_yIsDocked)
        UpdateScrollbarLayout();
    else
        UpdateAutoClientExtent();
    return LControl::UpdateContentExtent(child);
}

void LScrollView::OnChildRemoved(LControl*, int32_t)
{
    // Children removed before the view is under a root window do not recompute the extent.
    if (GetRootWindow())
        UpdateAutoClientExtent();
}

void LScrollView::GetMaximumSize(PointT<double>& out)
{
    const LLayoutDescriptor* layout = GetLayout().Get();
    const PointT<double> children = GetUndockedChildrenExtent();
    // A named maximum or a missing layout falls back to the children's extent.
    out.x = (layout && !layout->m_xMaxSizeNamed) ? layout->m_xMaxSizeAbs : children.x;
    out.y = (layout && !layout->m_yMaxSizeNamed) ? layout->m_yMaxSizeAbs : children.y;
}

InputUse LScrollView::WheelOn(const RCPtr<LScrollbar>& bar, const LMouseWheelParam& param, bool forward)
{
    // Shift pages and a plain wheel steps by a line; forward adds the step to the bar's fraction.
    const double step = (param.modifiers & KeyModifiers::Shift) ? bar->m_pageStep : bar->m_lineStep;
    bar->SetValue(bar->GetValue() + (forward ? step : -step));
    return InputUse::Used;
}

InputUse LScrollView::OnMouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    const bool h = IsBarShown(m_hBar);
    const bool v = IsBarShown(m_vBar);
    if (!param || (!h && !v))
        return InputUse::NotUsed;
    RCPtr<LControl> self(this);
    // The wheel scrolls horizontally when only that bar shows, or with Alt when it shows.
    const bool horizontal = !v || (h && (param->modifiers & KeyModifiers::Alt));
    return WheelOn(horizontal ? m_hBar : m_vBar, *param, param->code == WheelCode::Down);
}

InputUse LScrollView::OnMouseHWheel(const RCPtr<LMouseWheelParam>& param)
{
    const bool h = IsBarShown(m_hBar);
    const bool v = IsBarShown(m_vBar);
    if (!param || (!h && !v))
        return InputUse::NotUsed;
    RCPtr<LControl> self(this);
    // The horizontal wheel prefers the horizontal bar and falls back to the vertical one.
    return WheelOn(h ? m_hBar : m_vBar, *param, param->code == WheelCode::Left);
}

VXRESULT LScrollView::AttachScrollbars()
{
    m_barThickness = PointT<double>(0, 0);
    if (m_corner && m_corner->GetLayout())
        m_barThickness = PointT<double>(m_corner->GetLayout()->m_xSizeAbs, m_corner->GetLayout()->m_ySizeAbs);
    const RCPtr<LNotificationHandler<LScrollView>> level = GetLevel<LScrollView>();
    if (m_hBar)
    {
        // Handlers are added only before the control is created, so re-attaching after a new
        // descriptor adds no duplicate.
        if (!IsCreated() && level)
            level->AddHandler(&LScrollView::OnScrollbarValueChange, m_hBar.Get(), Nid::ValueChange);
        if (m_barThickness.y == 0)
            m_barThickness.y = m_hBar->GetRect().height;
    }
    if (m_vBar)
    {
        if (!IsCreated() && level)
            level->AddHandler(&LScrollView::OnScrollbarValueChange, m_vBar.Get(), Nid::ValueChange);
        if (m_barThickness.x == 0)
            m_barThickness.x = m_vBar->GetRect().width;
    }
    UpdateScrollbarLayout();
    return S_OK;
}

VXRESULT LScrollView::Initialize()
{
    const VXRESULT base = LControl::Initialize();
    if (FAILED(base))
        return base;
    CreateLevel(this);
    // The corner may be of any class; only the bars must be LScrollbar.
    m_corner = FindChild(u"corner");
    m_hBar = FindPart<LScrollbar>(u"hBar");
    m_vBar = FindPart<LScrollbar>(u"vBar");
    return AttachScrollbars();
}

VXRESULT LScrollView::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    // Before creation the base alone applies the descriptor; Initialize attaches the bars later.
    if (!IsCreated())
        return LControl::ApplyDescriptor(descriptor);
    RCPtr<LControl> self(this);
    const int32_t mask = m_autoExtentMask;
    // The auto extent is off while the base applies the descriptor, so its changes in progress do
    // not recompute it; the mask is restored afterwards.
    m_autoExtentMask = 0;
    const VXRESULT result = LControl::ApplyDescriptor(descriptor);
    m_autoExtentMask = mask;
    AttachScrollbars();
    UpdateAutoClientExtent();
    UpdateScrollbarLayout();
    EndLayoutUpdate();
    return result;
}

VXRESULT LScrollView::ApplyCreateParams()
{
    const VXRESULT base = LControl::ApplyCreateParams();
    const LCreateParams params = GetCreateParams();
    // Without a create-parameter table the mask and extras keep their values.
    if (params.HasTable())
    {
        m_autoExtentMask =
            (params.Flag(u"AUTO_CLIENT_EXTENT_X") ? 1 : 0) | (params.Flag(u"AUTO_CLIENT_EXTENT_Y") ? 2 : 0);
        m_extraWidth = 0;
        m_extraHeight = 0;
        UpdateAutoClientExtent();
    }
    // The base's result is returned even after the flags were applied.
    return base;
}

} // namespace VX
