// Creating a control from its skin descriptor, applying a descriptor again on a skin switch.
#include "VXFramework/ControlBase/Control/Control.h"

#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"

#include <climits>
#include <set>

namespace VX
{

const String& GetDescriptorName(const LControlDescriptor& descriptor)
{
    return descriptor.GetName();
}

void LControl::RunCreationSteps(const RCPtr<LControl>& control, const LControlDescriptor& descriptor)
{
    const RCPtr<LControlDescriptor> held(const_cast<LControlDescriptor*>(&descriptor));
    try
    {
        control->ApplyDescriptor(held);
        control->CreateChildControls(held);
        control->Initialize();
        control->PostInitialize();
        control->m_created = true;
    }
    catch (...)
    {
        // A half-made control must not stay in its parent's tree, drawn but never told anything.
        control->LeaveTreeAfterFailure();
        throw;
    }
}

void LControl::LeaveTreeAfterFailure() noexcept
{
    RCPtr<LControl> self(this);
    try
    {
        if (m_parent)
            SetParent(nullptr);
    }
    catch (...)
    {
    }
    // SetParent failed before the control was out of the list (short of memory): out it goes all the
    // same. The owner hears of it last, and may fail to, with the control already gone.
    if (const RCPtr<LControl> owner = m_parent)
        if (const int32_t index = owner->m_children.IndexOf(this); index >= 0)
            try
            {
                owner->m_children.Detach(this, index);
            }
            catch (...)
            {
            }
    try
    {
        ReleaseInternalReferences();
    }
    catch (...)
    {
    }
}

VXRESULT LControl::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    if (!descriptor)
        return E_INVALIDARG;
    RCPtr<LControl> self(this);
    const bool later = m_created;
    const bool wasVisible = m_layout ? m_layout->m_isVisible : true;
    const bool wasEnabled = m_layout ? m_layout->m_enabled : true;
    if (later)
        SetClipToParent(true);
    const bool clippedBefore = !m_layout || m_layout->m_clipToParent;
    m_descriptor = descriptor;
    m_layout = descriptor->GetLayout() ? descriptor->GetLayout()->Clone() : LLayoutDescriptor::Create();
    // The paint order keeps INT_MIN for controls that clip; a skin value there would be mistaken
    // for it, and a tab stop of INT_MIN cannot be negated.
    if (m_layout->m_zOrder == INT_MIN)
        m_layout->m_zOrder = INT_MIN + 1;
    if (m_layout->m_tabStop == INT_MIN)
        m_layout->m_tabStop = INT_MIN + 1;
    if (m_parent)
        m_parent->m_children.Touch();
    if (!m_parent && m_rootWindow)
    {
        m_layout->m_isVisible = true;
        if (later)
        {
            const RectT<int32_t> area = m_rootWindow->GetClientArea();
            RectT<double> rect(area.x, area.y, m_rect.width, m_rect.height);
            if (AdjustRootWindowRect(rect) == 1)
                m_rootWindow->SetClientRect(rect.ToLong());
            PositionSpec px, py;
            SizeSpec sx, sy;
            m_layout->GetAxisSpecs(0, px, sx);
            m_layout->GetAxisSpecs(1, py, sy);
            px.abs = rect.x;
            px.rel = 0;
            py.abs = rect.y;
            py.rel = 0;
            sx.abs = rect.width;
            sx.rel = 0;
            sy.abs = rect.height;
            sy.rel = 0;
            m_layout->SetAxisSpecs(0, px, sx);
            m_layout->SetAxisSpecs(1, py, sy);
        }
    }
    if (later)
    {
        const bool visible = m_layout->m_isVisible;
        m_layout->m_enabled = wasEnabled;
        if (visible != wasVisible)
        {
            m_layout->m_isVisible = wasVisible;
            SetVisible(visible);
        }
        SetNotFocusable(LCreateParams(descriptor.Get()).Flag(u"NOT_FOCUSABLE", m_layout->m_tabStop < 0));
    }
    // Looks: empty entries keep their places, so look indices equal list indices. A later
    // application keeps showing the looks that were shown, by index: a control left with no look
    // shown would be neither drawn nor found by the pointer.
    const std::vector<float> weightsBefore = later ? m_lookWeights : std::vector<float>();
    m_looks.clear();
    m_lookWeights.clear();
    const RCPtr<LSkinDescriptor>& skin = descriptor->GetSkin();
    if (skin && skin->GetLookList())
    {
        const LLookList& list = *skin->GetLookList();
        const bool wrap = m_layout->m_textOverflowXType == LLayoutDescriptor::OverflowWrap;
        for (int32_t i = 0; i < list.GetCount(); ++i)
        {
            const RCPtr<LLookDescriptor>& entry = list.GetAt(uint32_t(i));
            AddLook(entry ? LLook::Create(entry, wrap) : RCPtr<LLook>());
        }
    }
    for (size_t i = 0; i < weightsBefore.size() && i < m_lookWeights.size(); ++i)
        m_lookWeights[i] = weightsBefore[i];
    // The looks are new: they need the font and text the control already has.
    m_font = nullptr;
    if (skin)
    {
        SetFontInheritance(skin->GetFontInheritsFromParent(), skin->GetFontSizeIsRelative());
        ApplyFontAttributes(skin->GetFontName(), skin->GetFontSize(), skin->GetFontStyle(),
                            skin->GetFontSizeIsRelative());
    }
    else
    {
        SetFontInheritance(true, false);
        ApplyFontAttributes(String(), 0.0f, -1, false);
    }
    if (!later)
    {
        if (m_stringTable)
            SetTextAndLayout(GetString(u"LABEL"), false);
    }
    else
    {
        for (auto it = m_looks.rbegin(); it != m_looks.rend(); ++it)
            if (*it)
                (*it)->SetText(m_text);
    }
    const bool clips = m_layout->m_clipToParent;
    if (m_parent && clips != clippedBefore)
        m_parent->AdjustUnclippedCount(clips ? -1 : 1);
    // Children the new descriptor no longer names are closed while they still belong to the tree,
    // so that they give up the window's focus, hover and capture and their idle requests.
    std::vector<RCPtr<LControl>> kept;
    if (later)
    {
        std::set<String> named;
        const auto& children = descriptor->GetChildren();
        for (int32_t i = 0; i < children.GetCount(); ++i)
            if (const RCPtr<LControlDescriptor>& child = children.GetAt(uint32_t(i)))
                named.insert(child->GetName());
        for (int32_t i = m_children.GetCount() - 1; i >= 0; --i)
        {
            RCPtr<LControl> child = m_children.GetAt(i, 0);
            if (!named.count(child->m_name))
                child->Close();
        }
        for (int32_t i = 0; i < m_children.GetCount(); ++i)
            kept.push_back(m_children.GetAt(i, 0));
    }
    m_children.RemoveAll();
    m_rect = {0, 0, 0, 0};
    UpdateLayout();
    if (!later)
    {
        SetLook(0);
        m_conditions->newConditions = ComputeConditions();
        m_conditions->pressPoint = MotionView().pressPoint;
        return S_OK;
    }
    m_layoutRunning = true;
    const auto& children = descriptor->GetChildren();
    for (int32_t i = 0; i < children.GetCount(); ++i)
    {
        const RCPtr<LControlDescriptor>& childDescriptor = children.GetAt(uint32_t(i));
        if (!childDescriptor)
            continue;
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if ((*it)->m_name == childDescriptor->GetName())
            {
                RCPtr<LControl> child = *it;
                kept.erase(it);
                AttachChildControl(child, childDescriptor);
                break;
            }
    }
    m_layoutRunning = false;
    if (m_children.GetCount() > 0)
        UpdateLayout();
    UpdateConditions();
    PostInitialize();
    m_children.Touch();
    if (!m_parent && m_rootWindow)
        FillClientArea();
    UpdateLayout();
    RepaintWhole();
    return S_OK;
}

void LControl::FillClientArea()
{
    PositionSpec px, py;
    SizeSpec sx, sy;
    if (m_layout)
    {
        m_layout->GetAxisSpecs(0, px, sx);
        m_layout->GetAxisSpecs(1, py, sy);
    }
    for (PositionSpec* p : {&px, &py})
    {
        p->mode = LLayoutDescriptor::PositionClient;
        p->anchor = 0;
        p->rel = 0;
        p->abs = 0;
    }
    for (SizeSpec* s : {&sx, &sy})
    {
        s->mode = LLayoutDescriptor::SizeClient;
        s->rel = 1.0f;
        s->abs = 0;
    }
    SetLayoutSpecs(px, sx, py, sy);
}

VXRESULT LControl::CreateChildControls(const RCPtr<LControlDescriptor>& descriptor)
{
    m_children.RemoveAll();
    if (!descriptor)
        return S_OK;
    RCPtr<LControl> self(this);
    // The children are laid out against this control as they come; relaying this control out after
    // each of them would make creation quadratic, so that waits for the last one.
    const bool running = m_layoutRunning;
    m_layoutRunning = true;
    try
    {
        const auto& children = descriptor->GetChildren();
        for (int32_t i = 0; i < children.GetCount(); ++i)
        {
            const RCPtr<LControlDescriptor>& child = children.GetAt(uint32_t(i));
            if (!child || LCreateParams(child.Get()).Flag(u"DEFER_CREATE"))
                continue;
            LControlServices::Get().CreateControl(child, this);
        }
    }
    catch (...)
    {
        m_layoutRunning = running;
        throw;
    }
    m_layoutRunning = running;
    UpdateLayout();
    return S_OK;
}

VXRESULT LControl::Initialize()
{
    RCPtr<LNotificationHandler<LControl>> handler = LNotificationHandler<LControl>::Create(this);
    if (handler.Get() != m_handler.Get())
        m_handler = handler;
    ApplyCreateParams();
    if (m_stringTable)
    {
        String tip;
        if (m_stringTable->GetString(String(u"TOOLTIP"), tip))
            Extras().toolTipText = tip;
        LoadKeyBindings();
    }
    return S_OK;
}

VXRESULT LControl::ApplyCreateParams()
{
    const LCreateParams params = GetCreateParams();
    if (params.Has(u"INITIAL_VALUE"))
        SetValue(params.Number(u"INITIAL_VALUE"));
    SetNotFocusable(params.Flag(u"NOT_FOCUSABLE", m_layout && m_layout->m_tabStop < 0));
    m_useParentToolTip = params.Flag(u"USE_PARENT_TOOLTIP", m_useParentToolTip);
    m_wantsTab = params.Flag(u"WANTS_TAB", m_wantsTab);
    return S_OK;
}

VXRESULT LControl::AttachChildControl(const RCPtr<LControl>& child,
                                      const RCPtr<LControlDescriptor>& descriptor)
{
    if (!child || !descriptor)
        return E_FAIL;
    const VXRESULT result = child->SetParent(RCPtr<LControl>(this));
    if (!FAILED(result))
        child->ApplyDescriptor(descriptor);
    return result;
}

} // namespace VX
