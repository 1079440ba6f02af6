/*
 * Builds the skin specs that the list tests share, and drives a list the way a user would.
 * RowTemplate, CheckBox and ListSpec return Spec trees. MakeList and MakeCheckedList pass a
 * ListSpec to Create, look up the control named "list" and fill it through Fill. RowPoint turns a
 * visible row into a window point. Click, RightClick and DoubleClick send that point through the
 * root window as mouse events. RowTexts reads back what the rows show.
 */
#include "ListsTestSkin.h"

#include "VXFramework/Controls/ScrollTestSkin.h"

namespace ListsTest
{

Spec RowTemplate(const char* className, std::vector<Spec> children, double height)
{
    return Make(
        className, "templateItem",
        [height](LLayoutDescriptor& l)
        {
            Place(l, 0, 0, 0, height);
            // The row's width is sized from the list's client area: all of it less 16 pixels.
            l.m_xSizeMode = LLayoutDescriptor::SizeClient;
            l.m_xSizeRel = 1.0f;
            l.m_xSizeAbs = -16;
        },
        std::move(children), NumberedLooks(14, true));
}

Spec CheckBox()
{
    Spec box =
        Make("Framework.Button", "checkBox", At(2, 3, 14, 14), {}, NumberedLooks(14, false, ThumbColorBase));
    // The check box toggles its own value when pressed.
    box.params[u"AUTO_VALUE_SET"] = u"true";
    return box;
}

Spec ListSpec(const char* className, const char* name, double x, double y, double w, double h, Spec row,
              bool noBar)
{
    std::vector<Spec> children{std::move(row)};
    if (!noBar)
        children.push_back(Docked(VerticalBar("vBar", w - 18, 0, 16, h - 42)));
    // Looks: 0 normal, 1 disabled, 2 focused; a one-pixel frame around the client area.
    RCPtr<LLookList> looks = CreateLookList(3);
    for (uint32_t i = 0; i < 3; ++i)
        looks->GetAt(i) =
            MakeLook(("list." + std::to_string(i)).c_str(),
                     SolidPart(("list.fill." + std::to_string(i)).c_str(), NumberedLookColor(int32_t(i))), 0,
                     {1, 1, -1, -1});
    // Focusable, as a list on a screen is.
    Spec spec = Make(
        className, name,
        [x, y, w, h](LLayoutDescriptor& l)
        {
            Place(l, x, y, w, h);
            // Gives the list a tab stop so it can take focus.
            l.m_tabStop = 1;
        },
        std::move(children), looks);
    return spec;
}

// Height example: 10 rows give 10 × 20 + 2 × 1 = 202. If no control named "list" is found, null is
// returned unfilled.
LListBox* ListsFixture::MakeList(int32_t count, int32_t rows, const char* className)
{
    Create({ListSpec(className, "list", 10, 10, 200, rows * RowHeight + 2 * ListFrame, RowTemplate())});
    auto* list = FindAs<LListBox>("list");
    if (list)
        Fill(list, count);
    return list;
}

LCheckedListBox* ListsFixture::MakeCheckedList(int32_t count, int32_t rows)
{
    Create({ListSpec("Framework.CheckedListBox", "list", 10, 10, 200, rows * RowHeight + 2 * ListFrame,
                     RowTemplate("Framework.CheckedListBoxItem", {CheckBox()}))});
    auto* list = FindAs<LCheckedListBox>("list");
    if (list)
        Fill(list, count);
    return list;
}

// Appends items after the existing ones, so Fill on a filled list continues the numbering from 0
// again.
void ListsFixture::Fill(LListBox* list, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        list->InsertItem(list->GetItemCount(),
                         LListBox::WrapString(String(("Item " + std::to_string(i)).c_str())));
}

PointT<int32_t> ListsFixture::RowPoint(const LListBox* list, int32_t row) const
{
    PointT<double> origin;
    list->GetWindowPosition(origin);
    // Aims 40 pixels in from the left, and in the row's middle below the frame. For row 2 that is
    // origin.y + 1 + 40 + 10 = origin.y + 51.
    return {int32_t(origin.x + 40), int32_t(origin.y + ListFrame + row * RowHeight + RowHeight / 2)};
}

void ListsFixture::Click(PointT<int32_t> at, int32_t modifiers)
{
    // Moves the pointer first, so the press lands on the control under it. The held-button state
    // is set before each event.
    Move(at.x, at.y);
    window->os.buttons = 1;
    window->root->ProcessMouseButton(0, 1, modifiers, at, 0);
    window->os.buttons = 0;
    window->root->ProcessMouseButton(1, 1, modifiers, at, 0);
}

void ListsFixture::RightClick(PointT<int32_t> at)
{
    Move(at.x, at.y);
    window->os.buttons = 4;
    window->root->ProcessMouseButton(0, 4, 0, at, 0);
    window->os.buttons = 0;
    window->root->ProcessMouseButton(1, 4, 0, at, 0);
}

void ListsFixture::DoubleClick(PointT<int32_t> at)
{
    Click(at);
    window->os.buttons = 1;
    // After a whole click comes a second press, sent with code 2, and then its release.
    window->root->ProcessMouseButton(2, 1, 0, at, 0);
    window->os.buttons = 0;
    window->root->ProcessMouseButton(1, 1, 0, at, 0);
}

std::vector<std::string> ListsFixture::RowTexts(const LListBox* list) const
{
    std::vector<std::string> texts;
    for (int32_t r = 0; r < list->GetRowCount(); ++r)
        texts.push_back(Utf8(list->GetRowControl(r)->GetText()));
    return texts;
}

} // namespace ListsTest
