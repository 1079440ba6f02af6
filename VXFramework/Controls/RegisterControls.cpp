/*
 * Builds the framework's table of control type names and the functions that create their classes,
 * then hands it to the control factory. Several names share one class: LPanel serves four names,
 * and the list box, list box item, combo box and checked combo box classes two each.
 * RegisterCoreControls walks the table in its fixed order and passes each name and function to the
 * registrar it is given. It stops at the first failed result, so later names are not offered and
 * the pairs already handed over are not taken back here.
 */
#include "VXFramework/Controls/RegisterControls.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Containers/FileDropper.h"
#include "VXFramework/Controls/Containers/MultiColumnListBox.h"
#include "VXFramework/Controls/Containers/Splitter.h"
#include "VXFramework/Controls/Containers/StatusBar.h"
#include "VXFramework/Controls/Containers/TabControl.h"
#include "VXFramework/Controls/Containers/TreeView.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Controls/Lists/CheckedListBox.h"
#include "VXFramework/Controls/Lists/ListBox.h"
#include "VXFramework/Controls/Lists/ListBoxItem.h"
#include "VXFramework/Controls/Menus/ComboMenu.h"
#include "VXFramework/Controls/Menus/MainMenu.h"
#include "VXFramework/Controls/Menus/PopupMenu.h"
#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/ProgressBar.h"
#include "VXFramework/Controls/Scrollbar.h"
#include "VXFramework/Controls/Text/CheckedComboBox.h"
#include "VXFramework/Controls/Text/ComboBox.h"
#include "VXFramework/Controls/Text/NumericUpDown.h"
#include "VXFramework/Controls/Text/TextBox.h"
#include "VXFramework/Controls/ToolTip.h"
#include "VXFramework/Controls/Values/CenteredSlider.h"
#include "VXFramework/Controls/Values/ComboSlider.h"
#include "VXFramework/Controls/Values/Knob.h"
#include "VXFramework/Controls/Values/LevelMeter.h"
#include "VXFramework/Controls/Values/Slider.h"

namespace VX
{

namespace
{
// The framework's type names in their registration order: one table for every control family.
// A family that lands puts its rows at their places in this order.
const ControlTypeEntry CoreControlTypes[] = {
    {u"Framework.Button", &CreateControlOfClass<LButton>},
    {u"Framework.OverlayButton", &CreateControlOfClass<LListBoxItem>},
    {u"Framework.ListBox", &CreateControlOfClass<LListBox>},
    {u"Framework.listboxNoScroll", &CreateControlOfClass<LListBox>},
    {u"Framework.ListBoxItem", &CreateControlOfClass<LListBoxItem>},
    {u"Framework.CheckedListBox", &CreateControlOfClass<LCheckedListBox>},
    {u"Framework.CheckedListBoxItem", &CreateControlOfClass<LCheckedListBoxItem>},
    {u"Framework.ListBoxWithIcons", &CreateControlOfClass<LCheckedListBox>},
    {u"Framework.listbox2ColumnSortable", &CreateControlOfClass<LMultiColumnListBox>},
    {u"Framework.ScrollBar", &CreateControlOfClass<LScrollbar>},
    {u"Framework.ScrollChannel", &CreateControlOfClass<LPanel>},
    {u"Framework.ComboBox", &CreateControlOfClass<LComboBox>},
    {u"Framework.ComboTextBox", &CreateControlOfClass<LComboBox>},
    {u"Framework.CheckedComboBox", &CreateControlOfClass<LCheckedComboBox>},
    {u"Framework.ComboBoxWithIcons", &CreateControlOfClass<LCheckedComboBox>},
    {u"Framework.ComboSlider", &CreateControlOfClass<LComboSlider>},
    {u"Framework.ComboSlider.DropDownPanel", &CreateControlOfClass<LPanel>},
    {u"Framework.Slider", &CreateControlOfClass<LSlider>},
    {u"Framework.Knob", &CreateControlOfClass<LKnob>},
    {u"Framework.TabControl", &CreateControlOfClass<LTabControl>},
    {u"Framework.Label", &CreateControlOfClass<LLabel>},
    {u"Framework.TextBox", &CreateControlOfClass<LTextBox>},
    {u"Framework.NumericUpDown", &CreateControlOfClass<LNumericUpDown>},
    {u"Framework.Panel", &CreateControlOfClass<LPanel>},
    {u"Framework.ToolTip", &CreateControlOfClass<LToolTip>},
    {u"Framework.PopupMenu", &CreateControlOfClass<LPopupMenu>},
    {u"Framework.MenuItem", &CreateControlOfClass<LMenuListBoxItem>},
    {u"Framework.ComboMenu", &CreateControlOfClass<LComboMenu>},
    {u"Framework.MainMenu", &CreateControlOfClass<LMainMenu>},
    {u"Framework.FileDropper", &CreateControlOfClass<LFileDropper>},
    {u"Framework.StatusBar", &CreateControlOfClass<LStatusBar>},
    {u"Framework.SplitterH", &CreateControlOfClass<LSplitterH>},
    {u"Framework.SplitterV", &CreateControlOfClass<LSplitterV>},
    {u"Framework.LevelMeter", &CreateControlOfClass<LLevelMeter>},
    {u"Framework.ProgressBar", &CreateControlOfClass<LProgressBar>},
    {u"Framework.TreeView", &CreateControlOfClass<LTreeView>},
    {u"Framework.TreeViewItem", &CreateControlOfClass<LTreeViewItem>},
    {u"Framework.CenteredSlider", &CreateControlOfClass<LCenteredSlider>},
    {u"Framework.CenteredSliderBounds", &CreateControlOfClass<LPanel>},
};
} // namespace

// The registrar decides what registration means; this function only keeps the order and the stop
// on failure.
VXRESULT RegisterCoreControls(const ControlTypeRegistrar& registrar)
{
    // The table's order is the framework's registration order, so rows are offered from first to
    // last.
    for (const ControlTypeEntry& entry : CoreControlTypes)
    {
        const VXRESULT result = registrar(entry.name, entry.create);
        // The first failure is returned unchanged, so the caller sees the registrar's own code
        // rather than a generic one.
        if (FAILED(result))
            return result;
    }
    // S_OK only once every row was accepted.
    return S_OK;
}

} // namespace VX
