/*
 * Keeps a tab control's pages in step with its tab buttons, paired by insertion index across the
 * two holder children. Initialize finds the holders, selects the first tab in tab order and
 * subscribes to each button's left click. A click names a tab, and SelectTab hides the other
 * pages, checks only the selected button, then shows the selected page. The selection is kept as a
 * name, so every index lookup runs FindTab again, and ApplyDescriptor reapplies that name after a
 * skin change.
 */
#include "VXFramework/Controls/Containers/TabControl.h"

#include "VXFramework/ControlBase/Control/Nids.h"
#include "VXFramework/Controls/Button.h"
#include "VXFramework/ObjectBase/Exception.h"

#include <algorithm>

namespace VX
{

LTabControl::LTabControl(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

LTabControl::~LTabControl() = default;

int32_t LTabControl::GetTabCount() const
{
    return m_buttonHolder ? m_buttonHolder->GetChildren().GetCount() : 0;
}

int32_t LTabControl::GetPageCount() const
{
    return m_pageHolder ? m_pageHolder->GetChildren().GetCount() : 0;
}

int32_t LTabControl::FindTab(const String& name) const
{
    // Scanning from the end makes the last button win when names repeat; without a button holder
    // the count is 0 and nothing is read.
    for (int32_t i = GetTabCount() - 1; i >= 0; --i)
        if (m_buttonHolder->GetChildren().GetAt(i, LControl::ChildControlList::Insertion)->GetName() == name)
            return i;
    return -1;
}

RCPtr<LControl> LTabControl::GetPageAt(int32_t index) const
{
    // A tab without a page (fewer pages than buttons) has none to show.
    if (index < 0 || index >= GetTabCount() || index >= GetPageCount())
        return nullptr;
    return m_pageHolder->GetChildren().GetAt(index, LControl::ChildControlList::Insertion);
}

RCPtr<LControl> LTabControl::GetTabButtonAt(int32_t index) const
{
    if (index < 0 || index >= GetTabCount())
        return nullptr;
    return m_buttonHolder->GetChildren().GetAt(index, LControl::ChildControlList::Insertion);
}

VXRESULT LTabControl::SelectTab(const String& name)
{
    if (!m_buttonHolder || !m_pageHolder)
        return E_FAIL;
    RCPtr<LControl> self(this);
    const int32_t previous = GetSelectedTabIndex();
    const int32_t selected = FindTab(name);
    // Reselecting the current name sends no unselected notification, but a name that matches no
    // tab (-1) does.
    if (previous >= 0 && previous != selected)
        Notify(Nid::TabBecomingUnselected, GetSelectedPage());
    // Only indices with both a button and a page are hidden: with 3 buttons and 4 pages, page 3
    // keeps its visibility.
    for (int32_t i = std::min(GetTabCount(), GetPageCount()) - 1; i >= 0; --i)
        if (i != selected)
            if (const RCPtr<LControl> page = GetPageAt(i))
                page->SetVisible(false);
    // Stored before OnTabSelect runs, so GetSelectedTabIndex already gives the new index there.
    m_selectedTabName = name;
    // The selected tab's button is on and the others off, so that a skin can show which tab is
    // active (a button's looks 7 to 13).
    for (int32_t i = GetTabCount() - 1; i >= 0; --i)
        if (auto* button = dynamic_cast<LButton*>(GetTabButtonAt(i).Get()))
            button->SetChecked(i == selected);
    OnTabSelect(selected);
    if (const RCPtr<LControl> page = GetPageAt(selected))
        page->SetVisible(true);
    Notify(Nid::TabSelected, GetSelectedPage());
    return S_OK;
}

VXRESULT LTabControl::SelectTabAt(int32_t index)
{
    if (!m_buttonHolder || index < 0 || index >= GetTabCount())
        return E_FAIL;
    // Tab order here, unlike the insertion order that pairs buttons with pages, so index 0 need
    // not be the first inserted button.
    const RCPtr<LControl>& child =
        m_buttonHolder->GetChildren().GetAt(index, LControl::ChildControlList::Tab);
    if (!dynamic_cast<LButton*>(child.Get()))
        return E_FAIL;
    return SelectTab(child->GetName());
}

Handled LTabControl::OnTabButtonClick(const ConstRCPtr<LNotificationDistributor>& sender,
                                      const ConstRCPtr<LNotification>&)
{
    const auto* button = dynamic_cast<const LControl*>(sender.Get());
    if (!button)
        return Handled::Yes;
    RCPtr<LControl> clicked(const_cast<LControl*>(button));
    const String name = clicked->GetName();
    const int32_t index = FindTab(name);
    // SelectTab still runs for a sender that is not among the buttons, which hides every page.
    if (index >= 0)
        Notify(Nid::TabButtonClicked, clicked);
    SelectTab(name);
    if (index >= 0)
        if (const RCPtr<LControl> page = GetPageAt(index))
            page->SetFocus(true);
    return Handled::Yes;
}

VXRESULT LTabControl::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    const VXRESULT result = LPanel::ApplyDescriptor(descriptor);
    // The pages' visibility follows the selection again after the skin changed it.
    if (IsCreated())
        SelectTab(m_selectedTabName);
    return result;
}

VXRESULT LTabControl::Initialize()
{
    if (FAILED(LPanel::Initialize()))
        return E_FAIL;
    m_buttonHolder = RequirePart<LControl>(String(u"buttonHolder"), VX_FUNCTION);
    m_pageHolder = RequirePart<LControl>(String(u"pageHolder"), VX_FUNCTION);
    // The first tab in tab order is selected; a tab control without tabs is not made.
    const VXRESULT selected = SelectTabAt(0);
    if (FAILED(selected))
        return selected;
    LNotificationHandler<LTabControl>& level = CreateLevel(this);
    const ChildControlList& buttons = m_buttonHolder->GetChildren();
    try
    {
        for (int32_t i = 0; i < buttons.GetCount(); ++i)
        {
            LControl* button = buttons.GetAt(i, ChildControlList::Insertion).Get();
            // Non-button children still count as tabs but get no click handler.
            if (dynamic_cast<LButton*>(button))
                Require(level.AddHandler(&LTabControl::OnTabButtonClick, button, Nid::LeftClick),
                        VX_FUNCTION);
        }
    }
    catch (const FailedResultException&)
    {
        // The first tab stays selected even though initialization fails here.
        return E_FAIL;
    }
    return S_OK;
}

} // namespace VX
