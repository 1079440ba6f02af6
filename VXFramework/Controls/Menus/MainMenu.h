#pragma once

#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Control/MenuDescriptor.h"

#include <cstdint>
#include <vector>

namespace VX
{

class LComboMenu;

// A menu bar ("Framework.MainMenu"): a row of combo-menu titles cloned from a template title of
// the skin ("templateMenu", or the first title the skin gives). Its string table's "MENU_LABEL.<n>"
// texts name the titles and its "CONTEXT_MENU<m>.<nn>.<NID>" ids give their menus, title n showing
// menu n; choices are posted to the root window's queue. The owner gives the bar an item updater
// (its own), which the menus ask for their entries' states. A choice gives the focus back to the
// control that had it before the bar took it.
//
// Titles count only the children that are combo menus; the skin's own come first, and the insert
// operations number the titles added after them (user titles) from 0.
class LMainMenu : public LControl
{
public:
    // Label numbers at or above this are refused: a title list is short.
    static constexpr int32_t MaxTitles = 256;

    LMainMenu(const RCPtr<LControl>& parent, const String& name);
    ~LMainMenu() override;

    // True when it was the stored one already.
    bool SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater);
    // E_INVALIDARG when a child has the name, E_FAIL without a template; 0.
    VXRESULT AddMenu(const String& name);
    // E_INVALIDARG beyond the user titles; else the new title's user index.
    int32_t InsertMenu(int32_t index, const String& name, const String& label,
                       const RCPtr<LMenuDescriptor>& menu);
    // Before the user title called before (empty: at the end); E_INVALIDARG when there is none.
    int32_t InsertMenuBefore(const String& before, const String& name, const String& label,
                             const RCPtr<LMenuDescriptor>& menu);
    int32_t GetMenuCount() const;
    RCPtr<LComboMenu> GetMenu(int32_t index) const;
    // The title's number, searching from the last; -1.
    int32_t FindMenu(const String& name) const;
    // The user index of the title, -1 when it is none or a skin title.
    int32_t FindMenuIndex(const String& name) const;
    String GetMenuName(int32_t userIndex) const;
    int32_t GetSkinMenuCount() const { return m_skinMenuCount; }
    const RCPtr<LControl>& GetRememberedFocus() const { return m_rememberedFocus; }

    RCPtr<LControl> GetEditTarget() override;
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override;
    void ProcessRootWindowAquired() override;
    VXRESULT UpdateMenuItemState(const LMenuDescriptor* menu, int32_t item, NID nid,
                                 LMenuItemState& state) override;
    VXRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    VXRESULT Initialize() override;
    VXRESULT AttachChildControl(const RCPtr<LControl>& child,
                                const RCPtr<LControlDescriptor>& descriptor) override;

private:
    // A title as it was shown before an insertion moved it.
    struct ShownTitle
    {
        RCPtr<LComboMenu> title;
        String name;
        String text;
        RCPtr<LMenuDescriptor> menu;
    };
    void AdoptTitle(LComboMenu& title);
    // Takes the title out of the bar, whatever fails on the way.
    void DropTitle(LComboMenu& title) noexcept;
    // Moves the titles from position on one place to the right and shows the new one there.
    void ShiftTitles(int32_t position, const String& name, const String& label,
                     const RCPtr<LMenuDescriptor>& menu);
    // A name no child has: the name with underscores added.
    String UnusedName(const String& name) const;
    // Undoes an insertion that failed half-way: the added title goes, the moved ones show again
    // what they showed.
    void RestoreTitles(const std::vector<ShownTitle>& shown, LComboMenu& added) noexcept;
    void PointPopupAtWindow(LComboMenu& title);
    void BuildTitlesFromStringTable();

    RCPtr<LControl> m_rememberedFocus;
    RCPtr<LControlDescriptor> m_templateDescriptor;
    RCPtr<LMenuItemUpdater> m_menuItemUpdater;
    int32_t m_skinMenuCount = 0;
    bool m_templateFound = false;
};

} // namespace VX
