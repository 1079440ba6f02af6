#pragma once

#include "VXFramework/Controls/Panel.h"

#include <cstdint>

namespace VX
{

// A panel that shows one page at a time ("Framework.TabControl"). Its child "buttonHolder" holds
// the tab buttons, its child "pageHolder" the pages: button i and page i belong together (insertion
// order), and a tab is named by its button's name. Selecting a tab hides every other page and
// shows its own, with "NID_TAB_BECOMING_UNSELECTED" before and "NID_TAB_SELECTED" after.
// Both holders are required: a skin without one fails the creation.
class LTabControl : public LPanel
{
public:
    LTabControl(const RCPtr<LControl>& parent, const String& name);
    ~LTabControl() override;

    // The number of tab buttons.
    int32_t GetTabCount() const;
    // The index of the last button of the name; -1 when none.
    int32_t FindTab(const String& name) const;
    int32_t GetSelectedTabIndex() const { return FindTab(m_selectedTabName); }
    // The page of the selected tab; null when no tab is selected or it has no page.
    RCPtr<LControl> GetSelectedPage() const { return GetPageAt(GetSelectedTabIndex()); }
    const String& GetSelectedTabNameRef() const { return m_selectedTabName; }
    RCPtr<LControl> GetPage(const String& name) const { return GetPageAt(FindTab(name)); }
    // Null for an index outside the tabs, or a tab with no page.
    RCPtr<LControl> GetPageAt(int32_t index) const;
    RCPtr<LControl> GetTabButton(const String& name) const { return GetTabButtonAt(FindTab(name)); }
    RCPtr<LControl> GetTabButtonAt(int32_t index) const;
    // 0, or E_FAIL without a holder. A name that matches no tab hides every page.
    VXRESULT SelectTab(const String& name);
    // The tab at the index in tab order: E_FAIL past the end or for a child that is not a button.
    VXRESULT SelectTabAt(int32_t index);
    // Called during every selection with the new index (-1 for none); nothing here.
    virtual void OnTabSelect(int32_t) {}

    VXRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    VXRESULT Initialize() override;

private:
    Handled OnTabButtonClick(const ConstRCPtr<LNotificationDistributor>& sender,
                             const ConstRCPtr<LNotification>& notification);
    int32_t GetPageCount() const;

    RCPtr<LControl> m_buttonHolder;
    RCPtr<LControl> m_pageHolder;
    String m_selectedTabName;
};

} // namespace VX
