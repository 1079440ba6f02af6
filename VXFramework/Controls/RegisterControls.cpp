#include "VXFramework/Controls/RegisterControls.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Controls/Lists/CheckedListBox.h"
#include "VXFramework/Controls/Lists/ListBox.h"
#include "VXFramework/Controls/Lists/ListBoxItem.h"
#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/ProgressBar.h"
#include "VXFramework/Controls/Scrollbar.h"
#include "VXFramework/Controls/ToolTip.h"

namespace VX
{

namespace
{
// In the order of the framework's full list; the other names belong to controls built elsewhere.
const ControlTypeEntry CoreControlTypes[] = {
    {u"Framework.Button", &CreateControlOfClass<LButton>},
    {u"Framework.OverlayButton", &CreateControlOfClass<LListBoxItem>},
    {u"Framework.ListBox", &CreateControlOfClass<LListBox>},
    {u"Framework.listboxNoScroll", &CreateControlOfClass<LListBox>},
    {u"Framework.ListBoxItem", &CreateControlOfClass<LListBoxItem>},
    {u"Framework.CheckedListBox", &CreateControlOfClass<LCheckedListBox>},
    {u"Framework.CheckedListBoxItem", &CreateControlOfClass<LCheckedListBoxItem>},
    {u"Framework.ListBoxWithIcons", &CreateControlOfClass<LCheckedListBox>},
    {u"Framework.ScrollBar", &CreateControlOfClass<LScrollbar>},
    {u"Framework.ScrollChannel", &CreateControlOfClass<LPanel>},
    {u"Framework.ComboSlider.DropDownPanel", &CreateControlOfClass<LPanel>},
    {u"Framework.Label", &CreateControlOfClass<LLabel>},
    {u"Framework.Panel", &CreateControlOfClass<LPanel>},
    {u"Framework.ToolTip", &CreateControlOfClass<LToolTip>},
    {u"Framework.ProgressBar", &CreateControlOfClass<LProgressBar>},
    {u"Framework.CenteredSliderBounds", &CreateControlOfClass<LPanel>},
};
} // namespace

VXRESULT RegisterCoreControls(const ControlTypeRegistrar& registrar)
{
    for (const ControlTypeEntry& entry : CoreControlTypes)
    {
        const VXRESULT result = registrar(entry.name, entry.create);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

} // namespace VX
