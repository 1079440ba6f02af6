#pragma once

#include "VXFramework/Application/ApplicationNids.h"

namespace VX::Nid
{

// The notification ids the framework's controls send, register for or receive straight, by name
// (the application's and the queue's come from the header above). The texts are the ids themselves
// (skins and string tables name some of them), so they stay as they are, spelling included.

// The pointer on a control.
inline constexpr const char16_t* MouseDown = u"NID_MOUSE_DOWN";
inline constexpr const char16_t* MouseUp = u"NID_MOUSE_UP";
inline constexpr const char16_t* MouseMove = u"NID_MOUSE_MOVE";
inline constexpr const char16_t* LeftClick = u"NID_LEFT_CLICK";
inline constexpr const char16_t* MiddleClick = u"NID_MIDDLE_CLICK";
inline constexpr const char16_t* RightClick = u"NID_RIGHT_CLICK";

// A control's conditions (the general one, then one per condition bit).
inline constexpr const char16_t* ConditionChange = u"NID_CONDITION_CHANGE";
inline constexpr const char16_t* HasFocusConditionChange = u"NID_HAS_FOCUS_CONDITION_CHANGE";
inline constexpr const char16_t* ContainsFocusConditionChange = u"NID_CONTAINS_FOCUS_CONDITION_CHANGE";
inline constexpr const char16_t* HoverConditionChange = u"NID_HOVER_CONDITION_CHANGE";
inline constexpr const char16_t* CaptureConditionChange = u"NID_CAPTURE_CONDITION_CHANGE";
inline constexpr const char16_t* LeftDragConditionChange = u"NID_LEFT_DRAG_CONDITION_CHANGE";
inline constexpr const char16_t* MiddleDragConditionChange = u"NID_MIDDLE_DRAG_CONDITION_CHANGE";
inline constexpr const char16_t* RightDragConditionChange = u"NID_RIGHT_DRAG_CONDITION_CHANGE";
inline constexpr const char16_t* EnabledConditionChange = u"NID_ENABLED_CONDITION_CHANGE";
inline constexpr const char16_t* VisibilityConditionChange = u"NID_VISIBLITY_CONDITION_CHANGE";

// Values and scrolling.
inline constexpr const char16_t* ValueChange = u"NID_VALUE_CHANGE";
inline constexpr const char16_t* ScrollOffsetChange = u"NID_SCROLL_OFFSET_CHANGE";
inline constexpr const char16_t* ClientExtentChange = u"NID_CLIENT_EXTENT_CHANGE";

// Value controls: a drag of the value begins or ends, an arrow key goes down or up, a latched clip
// light is put out.
inline constexpr const char16_t* ValueChangeCapture = u"NID_VALUE_CHANGE_CAPTURE";
inline constexpr const char16_t* ValueChangeKeyDown = u"NID_VALUE_CHANGE_KEY_DOWN";
inline constexpr const char16_t* ValueChangeKeyUp = u"NID_VALUE_CHANGE_KEY_UP";
inline constexpr const char16_t* ClipLightUnlatched = u"NID_CLIPLIGHT_UNLATCHED";

// Keys a control passes to the controls beside it.
inline constexpr const char16_t* SiblingKey = u"NID_SIBLING_KEY";

// Buttons and dialogs.
inline constexpr const char16_t* ButtonAutoRepeat = u"NID_BUTTON_AUTOREPEAT";
inline constexpr const char16_t* SimulateClick = u"NID_SIMULATE_CLICK";
inline constexpr const char16_t* DialogClosing = u"NID_DIALOG_CLOSING";
inline constexpr const char16_t* DialogClosed = u"NID_DIALOG_CLOSED";

// Lists: selection and items (the list's own distributor).
inline constexpr const char16_t* SelectionChange = u"NID_SELECTION_CHANGE";
inline constexpr const char16_t* ItemActivated = u"NID_ITEM_ACTIVATED";
inline constexpr const char16_t* ItemDoubleClicked = u"NID_ITEM_DOUBLE_CLICKED";
inline constexpr const char16_t* ItemRightClick = u"NID_ITEM_RIGHT_CLICK";
inline constexpr const char16_t* ItemHoverConditionChange = u"NID_ITEM_HOVER_CONDITION_CHANGE";
inline constexpr const char16_t* ItemLeftDragConditionChange = u"NID_ITEM_LEFT_DRAG_CONDITION_CHANGE";
inline constexpr const char16_t* ItemCheckChange = u"NID_ITEM_CHECK_CHANGE";
inline constexpr const char16_t* ItemCheckBoxClicked = u"NID_ITEM_CHECKBOX_CLICKED";

// Text entry.
inline constexpr const char16_t* TextBoxTextChange = u"NID_TEXTBOX_TEXT_CHANGE";
inline constexpr const char16_t* TextBoxValidating = u"NID_TEXTBOX_VALIDATING";
inline constexpr const char16_t* TextBoxValidated = u"NID_TEXTBOX_VALIDATED";

// A combo box's list is about to open.
inline constexpr const char16_t* DropDownOpening = u"NID_DROPDOWN_OPENING";

// Tab controls.
inline constexpr const char16_t* TabButtonClicked = u"NID_TAB_BUTTON_CLICKED";
inline constexpr const char16_t* TabBecomingUnselected = u"NID_TAB_BECOMING_UNSELECTED";
inline constexpr const char16_t* TabSelected = u"NID_TAB_SELECTED";

} // namespace VX::Nid
