#pragma once

// The lists' test window: lists built from a skin of the shape the program's skins use (a
// "templateItem" row of 14 looks, a docked vertical bar), in the core controls' test window.
#include "VXFramework/Controls/ControlsFixture.h"
#include "VXFramework/Controls/Lists/CheckedListBox.h"
#include "VXFramework/Controls/Lists/ListBox.h"

#include <string>
#include <vector>

namespace ListsTest
{

using namespace ControlsTest;

constexpr double RowHeight = 20;
// A list's rows start one pixel in (its looks' frame).
constexpr double ListFrame = 1;

// A row template of the class (14 looks with text), Height RowHeight, as wide as the list less the bar.
Spec RowTemplate(const char* className = "Framework.ListBoxItem", std::vector<Spec> children = {},
                 double height = RowHeight);
// A check box for checked rows.
Spec CheckBox();
// A list at (x, y) of the size, with the template and a docked vertical bar (unless noBar).
Spec ListSpec(const char* className, const char* name, double x, double y, double w, double h, Spec row,
              bool noBar = false);

class ListsFixture : public ControlsFixture
{
protected:
    // A list "list" at (10, 10), 200 x (rows x RowHeight + 2), of count items "Item 0"...
    LListBox* MakeList(int32_t count, int32_t rows = 10, const char* className = "Framework.ListBox");
    LCheckedListBox* MakeCheckedList(int32_t count, int32_t rows = 10);
    void Fill(LListBox* list, int32_t count);
    // Window point of the middle of visible row r of the list.
    PointT<int32_t> RowPoint(const LListBox* list, int32_t row) const;
    // A click (press and release) with modifiers (Ctrl 0x1, Shift 0x8).
    void Click(PointT<int32_t> at, int32_t modifiers = 0);
    void RightClick(PointT<int32_t> at);
    void DoubleClick(PointT<int32_t> at);
    std::vector<uint32_t> Selected(LListBox* list) { return list->GetSelectedIndices(); }
    // The texts the rows show, top down.
    std::vector<std::string> RowTexts(const LListBox* list) const;
};

} // namespace ListsTest
