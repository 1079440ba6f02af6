#pragma once

#include "VXFramework/Application/KeyParam.h"
#include "VXFramework/Controls/ScrollView.h"

namespace VX
{

// The framework's container ("Framework.Panel", "Framework.ScrollChannel",
// "Framework.ComboSlider.DropDownPanel", "Framework.CenteredSliderBounds"): a scroll view that takes
// part in keyboard routing. A nested panel re-offers its parent's sibling keys to its own children,
// Tab moves the focus within the panel and leaves it at its end, and a key nobody in the panel uses
// goes up to the parent panel and at the top to the application's hot keys.
class LPanel : public LScrollView
{
public:
    LPanel(const RCPtr<LControl>& parent, const String& name);
    ~LPanel() override;

    // A nested panel refuses a result that wrapped around; the top panel cycles.
    RCPtr<LControl> GetNextTabStop(LControl* current, bool backward) override;
    // Tab and Shift+Tab within the panel, then up to the parent (Ctrl+Tab goes up at once). Used.
    InputUse ProcessNavigationKey(const RCPtr<LKeyParam>& key) override;
    // A key nobody in the panel took: the panel's sibling-key receivers, then the parent panel,
    // and at the top the application's hot keys.
    InputUse ProcessShortcutKey(const RCPtr<LKeyParam>& key) override;
    // The panel takes no key itself.
    InputUse ProcessKey(const RCPtr<LKeyParam>& key) override;
    // A plain panel holds the focus only through its children: alone (a tab page of labels, a
    // page holder whose shown page has no control) it would keep the keyboard on nothing the
    // user can see. The controls built on a panel (slider, up-down, tab control...) take it.
    bool TakesFocusItself() override;
    // The parent's sibling keys, offered to this panel's own receivers.
    Handled OnParentSiblingKey(const ConstRCPtr<LNotificationDistributor>& sender,
                               const ConstRCPtr<LNotification>& notification);

    VXRESULT Initialize() override;
    bool HasOwnLevel() const { return static_cast<bool>(GetLevel<LPanel>()); }

private:
    int32_t TabIndexOf(const LControl* child) const;
};

} // namespace VX
