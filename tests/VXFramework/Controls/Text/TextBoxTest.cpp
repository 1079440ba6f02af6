// The text box through the real root window: keys and characters as the native window delivers
// them, the mouse, the clipboard and its edit commands, validation, looks and the caret.
#include "VXFramework/Controls/ControlsFixture.h"

#include "VXFramework/Application/Clipboard.h"
#include "VXFramework/Controls/Text/TextBox.h"
#include "VXFramework/Controls/FrameworkStrings.h"
#include "VXFramework/Controls/Text/TextClipboard.h"
#include "VXFramework/ControlBase/Control/MenuDescriptor.h"
#include "VXFramework/Notification/NIDTable.h"
#include "VXFramework/ObjectBase/StringObject.h"
#include "VXFramework/Platform/ClipboardBackend.h"
#include "VXFramework/Platform/VirtualKeys.h"

#include <cstring>
#include <functional>

namespace ControlsTest
{
namespace
{

using VX::VirtualKey::Back;

constexpr uint32_t TbDown = 0x20000000u;
constexpr uint32_t TbCtrl = 0x01000000u;
constexpr uint32_t TbShift = 0x02000000u;

// Builds the key word that Key and KeyCode::FromParts take: the virtual key shifted to bit 16 and
// up, ORed with TbDown and any modifiers; for example TbKey('A', TbCtrl) is 0x20000000 |
// 0x01000000 | 0x00410000 = 0x21410000.
constexpr uint32_t TbKey(int32_t vk, uint32_t modifiers = 0)
{
    return TbDown | modifiers | (uint32_t(vk) << 16);
}

// The system clipboard of the text tests: one UTF-8 text, as another program would see it.
class TextEntryClipboardBackend : public Platform::IClipboardBackend
{
public:
    // Keeps what a cut or copy hands over and reports success, so a test can read the copied text
    // straight from the text field.
    bool SetText(const std::string& utf8) override
    {
        text = utf8;
        return true;
    }
    bool SetEmpty() override
    {
        text.clear();
        return true;
    }
    // An empty text counts as no text, which is how the tests make Paste unavailable by clearing
    // the field.
    bool HasText() override { return !text.empty(); }
    bool GetText(std::string& utf8) override
    {
        utf8 = text;
        return true;
    }
    // Public so a test can play another program: it writes the text a paste should find, or reads
    // what a copy left.
    std::string text;
};

// Copies exactly GetLength UTF-16 units from the box's buffer, so comparisons see every unit,
// including the replacement character stored for a lone surrogate.
std::u16string U16(const LTextBox& box)
{
    return std::u16string(box.GetText().GetData(), size_t(box.GetText().GetLength()));
}

class TextEntryFixture : public ControlsFixture
{
protected:
    // The base fixture builds the window first, since the clipboard's edit router is its root;
    // installing the clipboard for text makes the boxes' cut, copy and paste go through the
    // backend below.
    void SetUp() override
    {
        ControlsFixture::SetUp();
        clipboard = LClipboard::Create(&backend);
        clipboard->SetEditRouter(window->root.Get());
        TextClipboard::Install(clipboard);
    }
    // Undoes SetUp in reverse: the text clipboard is uninstalled and every reference dropped
    // before the base fixture destroys the window. Some tests call TearDown and SetUp partway
    // through to start over, so both must leave the fixture reusable.
    void TearDown() override
    {
        TextClipboard::Install(nullptr);
        listener->UnregisterAll();
        listener->lastData = nullptr;
        box = nullptr;
        other = nullptr;
        clipboard = nullptr;
        ControlsFixture::TearDown();
    }

    // Places a text box at the given rectangle with tab stop 1 and the looks that
    // NumberedLooks(12, true) supplies.
    static Spec Box(const char* name, double x, double y, double w, double h)
    {
        Spec spec = Make(
            "Framework.TextBox", name,
            [=](LLayoutDescriptor& l)
            {
                Place(l, x, y, w, h);
                l.m_tabStop = 1;
            },
            {}, NumberedLooks(12, true));
        return spec;
    }

    // Two boxes side by side; the first is focused.
    void Build(const char16_t* text = u"")
    {
        // Both boxes are 200 by 24 at x 10, the second 50 pixels below the first, so mouse tests
        // aim at the first with x offsets from 10 and a y between 10 and 34.
        Create({Box("box", 10, 10, 200, 24), Box("other", 10, 60, 200, 24)});
        box = RCPtr<LTextBox>(FindAs<LTextBox>("box"));
        other = RCPtr<LTextBox>(FindAs<LTextBox>("other"));
        ASSERT_TRUE(box);
        // Text and focus are set before the listener starts, so the events a test checks come only
        // from what the test itself does.
        box->SetText(String(text));
        box->SetFocus(true);
        ASSERT_TRUE(box->HasFocus());
        for (const char16_t* nid :
             {u"NID_TEXTBOX_TEXT_CHANGE", u"NID_TEXTBOX_VALIDATING", u"NID_TEXTBOX_VALIDATED"})
            listener->Listen(box.Get(), nid);
    }

    // Types the text as the native window delivers it: one character key per code point, a
    // character beyond U+FFFF whole.
    void Type(const std::u16string& text)
    {
        // A high surrogate followed by another unit takes that unit as the key's trailSurrogate,
        // so the pair arrives in one key; a high surrogate at the end of the text goes alone,
        // which is how a test types half a pair.
        for (size_t i = 0; i < text.size(); ++i)
        {
            RCPtr<LKeyParam> key;
            LKeyParam::Create(key, KeyCode(text[i], 0), 1);
            if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size())
                key->trailSurrogate = text[++i];
            window->root->DispatchKey(key);
        }
    }

    void Keys(std::initializer_list<uint32_t> words)
    {
        for (uint32_t word : words)
            Key(word);
    }

    // Renders the selection as the half-open range [start, start+length) followed by anchor and
    // caret, so one string comparison checks all four; with nothing selected the start reads 0
    // whatever the caret, as in "[0,0) anchor 4 caret 4".
    std::string Selection() const
    {
        return "[" + std::to_string(box->GetSelectionStart()) + "," +
               std::to_string(box->GetSelectionStart() + box->GetSelectionLength()) + ") anchor " +
               std::to_string(box->GetSelectionAnchor()) + " caret " +
               std::to_string(box->GetCaretPosition());
    }

    // Declared before the clipboard, which is created over its address, so C++ destroys it after
    // the clipboard.
    TextEntryClipboardBackend backend;
    RCPtr<LClipboard> clipboard;
    RCPtr<LTextBox> box;
    RCPtr<LTextBox> other;
    RCPtr<Listener> listener = Listener::Create();
};

TEST_F(TextEntryFixture, TypesAnyLanguageAndKeepsCharactersWhole)
{
    Build();
    // Eleven UTF-16 units: six for the first word and its blank, two for the ideographs, a blank,
    // and two for the emoji, so the caret ends at 11.
    Type(u"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600");
    EXPECT_EQ(U16(*box), u"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600");
    EXPECT_EQ(box->GetCaretPosition(), 11);
    // The emoji is one character for every key.
    Key(TbKey(VirtualKey::Left));
    // Left jumps over both units of the emoji, from 11 to 9, and never stops between them.
    EXPECT_EQ(box->GetCaretPosition(), 9);
    Key(TbKey(VirtualKey::Right));
    EXPECT_EQ(box->GetCaretPosition(), 11);
    // Shift+Left selects the whole pair, and the anchor stays where the caret was.
    Key(TbKey(VirtualKey::Left, TbShift));
    EXPECT_EQ(Selection(), "[9,11) anchor 11 caret 9");
    // End then Backspace removes both units at once, leaving nine.
    Key(TbKey(VirtualKey::End));
    Key(TbKey(Back));
    EXPECT_EQ(U16(*box), u"Gr\u00fc\u00dfe \u65e5\u672c ");
    Type(u"\U0001F600");
    // Left lands before the retyped pair and Delete takes both of its units.
    Keys({TbKey(VirtualKey::Left), TbKey(VirtualKey::Delete)});
    EXPECT_EQ(U16(*box), u"Gr\u00fc\u00dfe \u65e5\u672c ");
    // Selecting it whole measures whole characters only: half of one is no text for a renderer
    // (cairo refuses it, and its drawing stops).
    services.renderer->ClearCalls();
    box->SelectRange(0, -1);
    const RectT<float> all = box->GetRangeRect(0, box->GetTextLength() - 1);
    EXPECT_GT(all.width, box->GetCharRect(box->GetTextLength() - 2).x - all.x);
    // Every measurement recorded since ClearCalls is searched for the byte that the failure
    // message ties to half a character.
    for (const auto& call : services.renderer->GetCalls("MeasureText"))
        EXPECT_EQ(call.arguments.find("\xED"), std::string::npos) << "half a character measured";
    // The caller's lone high surrogate is stored as U+FFFD, so the text keeps its three units.
    box->SetText(String(u"x\xD800y"));
    EXPECT_EQ(U16(*box), u"x\uFFFDy") << "a caller's lone surrogate";
    box->SetText(String(u"Gr\u00fc\u00dfe \u65e5\u672c "));
    Key(TbKey(VirtualKey::End));
    // A lone half of a pair, a tab and a control character are no text.
    Type(std::u16string(1, char16_t(0xD83D)));
    Type(u"\t");
    Type(std::u16string(1, char16_t(0x7F)));
    // All three are dropped, and the text is as it was before them.
    EXPECT_EQ(U16(*box), u"Gr\u00fc\u00dfe \u65e5\u672c ");
}

TEST_F(TextEntryFixture, KeyTableMovesAndSelects)
{
    // Each case starts from its text with the caret at caret, sends keys and compares the
    // formatted selection. For example, Ctrl+Right from 0 in "ab  cd" crosses the word and both
    // blanks to land at 4, and Left with a selection steps from the caret, 3 to 2, instead of
    // jumping to the selection's start.
    struct Case
    {
        const char* what;
        const char16_t* text;
        int32_t caret;
        std::vector<uint32_t> keys;
        const char* selection;
    } cases[] = {
        {"Shift+Left three times from 5",
         u"abcdefg",
         5,
         {TbKey(VirtualKey::Left, TbShift), TbKey(VirtualKey::Left, TbShift),
          TbKey(VirtualKey::Left, TbShift)},
         "[2,5) anchor 5 caret 2"},
        {"then Shift+Right shrinks it",
         u"abcdefg",
         5,
         {TbKey(VirtualKey::Left, TbShift), TbKey(VirtualKey::Left, TbShift),
          TbKey(VirtualKey::Left, TbShift), TbKey(VirtualKey::Right, TbShift)},
         "[3,5) anchor 5 caret 3"},
        {"Left with a selection steps from the caret",
         u"abcdefg",
         5,
         {TbKey(VirtualKey::Left, TbShift), TbKey(VirtualKey::Left, TbShift), TbKey(VirtualKey::Left)},
         "[0,0) anchor 2 caret 2"},
        {"Right with a selection steps from the caret",
         u"abcdefg",
         5,
         {TbKey(VirtualKey::Left, TbShift), TbKey(VirtualKey::Right)},
         "[0,0) anchor 5 caret 5"},
        {"Shift+Home selects to the start",
         u"abcdefg",
         4,
         {TbKey(VirtualKey::Home, TbShift)},
         "[0,4) anchor 4 caret 0"},
        {"Shift+End selects to the end",
         u"abcdefg",
         4,
         {TbKey(VirtualKey::End, TbShift)},
         "[4,7) anchor 4 caret 7"},
        {"Ctrl+Right from 0", u"ab  cd", 0, {TbKey(VirtualKey::Right, TbCtrl)}, "[0,0) anchor 4 caret 4"},
        {"Ctrl+Left from 6 then from 4",
         u"ab  cd",
         6,
         {TbKey(VirtualKey::Left, TbCtrl)},
         "[0,0) anchor 4 caret 4"},
        {"Ctrl+Left from 4", u"ab  cd", 4, {TbKey(VirtualKey::Left, TbCtrl)}, "[0,0) anchor 0 caret 0"},
        {"Ctrl+Shift+Right",
         u"ab  cd",
         0,
         {TbKey(VirtualKey::Right, TbCtrl | TbShift)},
         "[0,4) anchor 0 caret 4"},
        {"Left at 0 stays", u"ab", 0, {TbKey(VirtualKey::Left)}, "[0,0) anchor 0 caret 0"},
    };
    Build();
    for (const Case& c : cases)
    {
        // Clearing first makes the next SetText a real change, which resets selection, anchor and
        // caret to 0 (see TextChangeOnlyWhenTheTextChanges), even when a case repeats the previous
        // case's text.
        box->SetText(String());
        box->SetText(String(c.text));
        box->SetCaretPosition(c.caret, false);
        for (uint32_t word : c.keys)
            Key(word);
        EXPECT_EQ(Selection(), c.selection) << c.what;
    }
}

TEST_F(TextEntryFixture, EditingKeysAndTheirAnswers)
{
    Build(u"hello world");
    // Ctrl+A selects all and is still not used, so a binding of it also fires.
    RCPtr<LKeyParam> ctrlA;
    // Built from parts and handed straight to ProcessKey, bypassing the root, so the test can read
    // the box's own answer.
    LKeyParam::Create(ctrlA, KeyCode::FromParts(TbKey('A', TbCtrl), 0, 0), 1);
    EXPECT_EQ(box->ProcessKey(ctrlA), InputUse::NotUsed);
    // All eleven units are selected, while anchor and caret both read 0.
    EXPECT_EQ(Selection(), "[0,11) anchor 0 caret 0");
    // Typing into a selection replaces it and leaves the caret after the character.
    Type(u"x");
    // The typed character replaces the selection, and the caret stands after it at 1.
    EXPECT_EQ(U16(*box), u"x");
    EXPECT_EQ(box->GetCaretPosition(), 1);
    box->SetText(String(u"hello world"));
    box->SetCaretPosition(5, false);
    // Ctrl+Delete at 5 removes everything from the caret to the end here: the blank and the word
    // after it.
    Key(TbKey(VirtualKey::Delete, TbCtrl));
    EXPECT_EQ(U16(*box), u"hello");
    Key(TbKey(VirtualKey::Delete, TbShift)); // the character before the caret, as Backspace
    EXPECT_EQ(U16(*box), u"hell");
    // Letters with Ctrl go on to the shortcuts; plain ones are the box's.
    RCPtr<LKeyParam> ctrlC;
    LKeyParam::Create(ctrlC, KeyCode::FromParts(TbKey('C', TbCtrl), 0, 0), 1);
    // Ctrl+C is left for shortcut bindings; the same letter without Ctrl is taken as the box's
    // own.
    EXPECT_EQ(box->ProcessKey(ctrlC), InputUse::NotUsed);
    RCPtr<LKeyParam> plainC;
    LKeyParam::Create(plainC, KeyCode::FromParts(TbKey('C'), 0, 0), 1);
    EXPECT_EQ(box->ProcessKey(plainC), InputUse::Used);
    RCPtr<LKeyParam> f5;
    LKeyParam::Create(f5, KeyCode::FromParts(TbKey(VirtualKey::F1 + 4), 0, 0), 1);
    // A function key is not the box's either.
    EXPECT_EQ(box->ProcessKey(f5), InputUse::NotUsed);
    // Non-ASCII letters are printable whatever the process's locale.
    Type(u"\u00e9\u0416");
    EXPECT_EQ(U16(*box), u"hell\u00e9\u0416");
}

TEST_F(TextEntryFixture, FilterAndLengthLimit)
{
    Build(u"12");
    // Only digits pass the filter; a refused character changes nothing and sends no notification,
    // which the emptied event list shows.
    box->characterFilter = String(u"0123456789");
    box->SetCaretPosition(2, false);
    listener->events.clear();
    Type(u"a");
    EXPECT_EQ(U16(*box), u"12");
    EXPECT_TRUE(listener->events.empty());
    Type(u"3");
    EXPECT_EQ(U16(*box), u"123");
    // At the length limit a character typed over a selection deletes it and inserts nothing.
    box->characterFilter = String();
    // The text already holds three units, the limit, so a plain character is refused.
    box->maxLength = 3;
    Type(u"4");
    EXPECT_EQ(U16(*box), u"123");
    // SelectRange's second argument is the last selected index, so (0, 1) covers "12"; typing over
    // it at the limit deletes both units, inserts nothing and leaves the caret at 0.
    box->SelectRange(0, 1);
    Type(u"9");
    EXPECT_EQ(U16(*box), u"3");
    EXPECT_EQ(box->GetCaretPosition(), 0);
    // With one unit left there is room again: 1 + 1 is within 3.
    Type(u"9");
    EXPECT_EQ(U16(*box), u"93");
    // A character of two units needs room for both.
    box->SetText(String(u"ab"));
    box->SetCaretPosition(2, false);
    // Two units plus the emoji's two make four, over the limit of three, so nothing is inserted
    // and no half of the pair goes in.
    Type(u"\U0001F600");
    EXPECT_EQ(U16(*box), u"ab");
}

TEST_F(TextEntryFixture, TextChangeOnlyWhenTheTextChanges)
{
    Build(u"abc");
    box->SetCaretPosition(2, false);
    box->SelectRange(0, 0);
    listener->events.clear();
    // The same text returns 1, notifies nothing and keeps the selection; SelectRange(0, 0)
    // selected [0,1) while the caret stayed at 2.
    EXPECT_EQ(box->SetText(String(u"abc")), 1);
    EXPECT_TRUE(listener->events.empty());
    EXPECT_EQ(Selection(), "[0,1) anchor 0 caret 2");
    // A different text returns 0, notifies one change and resets selection, anchor and caret to 0.
    EXPECT_EQ(box->SetText(String(u"abcd")), 0);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"box:NID_TEXTBOX_TEXT_CHANGE"}));
    EXPECT_EQ(Selection(), "[0,0) anchor 0 caret 0");
}

TEST_F(TextEntryFixture, AShortenedTextNeverLeavesTheCaretBehind)
{
    Build(u"one two three");
    box->SetCaretPosition(13, false);
    // The text shrinks from 13 units to 3 with the caret at 13, and the caret is pulled back to
    // the new end.
    box->SetTextNotify(String(u"one"), false);
    EXPECT_EQ(box->GetCaretPosition(), 3);
    // Both word searches work from the moved caret: the next word start is the end, 3, and the
    // current word starts at 0.
    EXPECT_EQ(box->FindNextWordStart(), 3);
    EXPECT_EQ(box->FindWordStart(), 0);
    // Editing goes on from the moved caret: Backspace removes the last unit, and typing appends.
    Key(TbKey(Back));
    EXPECT_EQ(U16(*box), u"on");
    Type(u"e!");
    EXPECT_EQ(U16(*box), u"one!");
}

TEST_F(TextEntryFixture, ValidationCorrectsRejectsAndNeverRecurses)
{
    Build(u"abc");
    // The listener replaces the text while the box validates; the new text is applied between
    // VALIDATING and VALIDATED, with a TEXT_CHANGE of its own.
    listener->onReceive = [&](const ConstRCPtr<LNotification>& n)
    {
        if (String(n->nid) == u"NID_TEXTBOX_VALIDATING")
            dynamic_cast<LTextValidationParams*>(n->data.Get())->text = String(u"0");
    };
    listener->events.clear();
    Key(TbKey(VirtualKey::Return));
    EXPECT_EQ(U16(*box), u"0");
    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"box:NID_TEXTBOX_VALIDATING", "box:NID_TEXTBOX_TEXT_CHANGE",
                                        "box:NID_TEXTBOX_VALIDATED"}));

    // Rejected: no VALIDATED, Return used (no default action), the focus stays.
    listener->onReceive = [&](const ConstRCPtr<LNotification>& n)
    {
        if (String(n->nid) == u"NID_TEXTBOX_VALIDATING")
            dynamic_cast<LTextValidationParams*>(n->data.Get())->valid = false;
    };
    listener->events.clear();
    RCPtr<LKeyParam> enter;
    LKeyParam::Create(enter, KeyCode::FromParts(TbKey(VirtualKey::Return), 0, 0), 1);
    EXPECT_EQ(box->ProcessKey(enter), InputUse::Used);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"box:NID_TEXTBOX_VALIDATING"}));
    // The rejecting listener is still installed, so the move to the other box is refused and the
    // focus stays.
    other->SetFocus(true);
    EXPECT_TRUE(box->HasFocus());
    EXPECT_FALSE(other->HasFocus());

    // A listener that focuses the box again while it validates gets the running validation.
    int32_t validating = 0;
    // The counter caps the nesting at 100 so a recursing validation still ends; exactly one
    // VALIDATING shows that the nested SetFocus started no second one.
    listener->onReceive = [&](const ConstRCPtr<LNotification>& n)
    {
        if (String(n->nid) == u"NID_TEXTBOX_VALIDATING" && ++validating < 100)
            box->SetFocus(true);
    };
    box->SetFocus(true);
    EXPECT_EQ(validating, 1);
    // Leaving validates again, and the listener's SetFocus on the box from inside that validation
    // does not keep the focus away from the other box.
    other->SetFocus(true);
    EXPECT_TRUE(other->HasFocus());
}

TEST_F(TextEntryFixture, EditCommandsReachTheFocusedBoxThroughTheClipboard)
{
    Build(u"alpha beta gamma");
    // (6, 9) covers "beta", units 6 to 9; the clipboard asks the focused control through the root
    // it routes edits to.
    box->SelectRange(6, 9);
    EXPECT_TRUE(clipboard->CanPerformEdit(LClipboard::EditCopy));
    // Cut hands the four units to the backend, leaves both blanks and collapses the caret at 6, so
    // Delete then has nothing to act on.
    EXPECT_EQ(clipboard->PerformEdit(LClipboard::EditCut), S_OK);
    EXPECT_EQ(backend.text, "beta");
    EXPECT_EQ(U16(*box), u"alpha  gamma");
    EXPECT_EQ(Selection(), "[0,0) anchor 6 caret 6");
    EXPECT_FALSE(clipboard->CanPerformEdit(LClipboard::EditDelete));
    // A menu's entries ask the same: Cut, Copy and Delete need a selection, Paste a text.
    LMenuItemState state;
    state.enabled = true;
    // The box answers edit requests with S_OK, disabling Cut for want of a selection and enabling
    // Paste because the backend holds "beta"; a request it does not handle gets S_FALSE.
    EXPECT_EQ(box->UpdateMenuItemState(nullptr, 0, u"NID_EDIT_CUT_REQ", state), S_OK);
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(box->UpdateMenuItemState(nullptr, 0, u"NID_EDIT_PASTE_REQ", state), S_OK);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(box->UpdateMenuItemState(nullptr, 0, u"NID_APP_EXIT_REQ", state), S_FALSE);
    // Another program's text is pasted at the caret; into a selection it replaces it.
    backend.text = "\xce\xb4\xce\xad\xce\xbb\xcf\x84\xce\xb1"; // delta...
    // Five units go in at the caret, 6, so the caret ends at 11.
    EXPECT_EQ(clipboard->PerformEdit(LClipboard::EditPaste), S_OK);
    EXPECT_EQ(U16(*box), u"alpha \u03b4\u03ad\u03bb\u03c4\u03b1 gamma");
    EXPECT_EQ(box->GetCaretPosition(), 11);
    // (0, 4) covers "alpha", which the five units of "omega" replace; the caret ends after them at
    // 5 with nothing selected.
    box->SelectRange(0, 4);
    backend.text = "omega";
    EXPECT_EQ(box->PerformEdit(LClipboard::EditPaste), S_OK);
    EXPECT_EQ(U16(*box).substr(0, 6), u"omega ");
    EXPECT_EQ(Selection(), "[0,0) anchor 0 caret 5");
    // With nothing selected, both Delete and Copy fail with E_FAIL.
    EXPECT_EQ(box->PerformEdit(LClipboard::EditDelete), E_FAIL);
    EXPECT_EQ(box->PerformEdit(LClipboard::EditCopy), E_FAIL);
    // Nothing textual on the clipboard: paste fails and changes nothing.
    clipboard->SetData(RCPtr<LRefCountedObject>(new LTaggableObject()));
    const std::u16string before = U16(*box);
    EXPECT_FALSE(box->CanPerformEdit(LClipboard::EditPaste));
    EXPECT_EQ(box->PerformEdit(LClipboard::EditPaste), E_FAIL);
    EXPECT_EQ(U16(*box), before);
    // The commands go to the control with the focus.
    other->SetFocus(true);
    backend.text = "x";
    // The other box is empty and has nothing selected, so Copy is unavailable; Paste writes into
    // it while the first box keeps its text.
    EXPECT_FALSE(clipboard->CanPerformEdit(LClipboard::EditCopy));
    EXPECT_EQ(clipboard->PerformEdit(LClipboard::EditPaste), S_OK);
    EXPECT_EQ(U16(*other), u"x");
    EXPECT_EQ(U16(*box), before);
}

TEST_F(TextEntryFixture, TheContextMenuOffersTheEditsEnabledAsTheyApply)
{
    Build(u"alpha beta");
    EXPECT_FALSE(box->GetContextMenu()) << "no framework string table, no menu";
    // Starts over with a new window and new boxes, so the second Build runs with the string table
    // installed below.
    TearDown();
    SetUp();
    RCPtr<LStringTable> words = LStringTable::Create();
    for (const auto& [id, text] : {std::pair{u"EDIT_CUT", u"Cut"}, std::pair{u"EDIT_COPY", u"Copy"},
                                   std::pair{u"EDIT_PASTE", u"Paste"}, std::pair{u"EDIT_DELETE", u"Delete"}})
        words->SetString(String(id), String(text));
    // The table is installed only around Build and GetContextMenu, then removed so that later
    // tests do not see it.
    FrameworkStrings::Install(words);
    Build(u"alpha beta");
    const LMenuDescriptor* menu = box->GetContextMenu();
    FrameworkStrings::Install(nullptr);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->GetItemCount(), 4);
    const char* expected[][2] = {{"Cut", "NID_EDIT_CUT_REQ"},
                                 {"Copy", "NID_EDIT_COPY_REQ"},
                                 {"Paste", "NID_EDIT_PASTE_REQ"},
                                 {"Delete", "NID_EDIT_DELETE_REQ"}};
    // The state each entry shows when the menu opens: {cut, copy, paste, delete}.
    const auto states = [&]
    {
        // Each entry's nid is interned and passed with its index, as a menu asks when it opens;
        // the result is one flag per entry.
        std::vector<bool> enabled;
        for (int32_t i = 0; i < menu->GetItemCount(); ++i)
        {
            LMenuItemState state;
            EXPECT_EQ(
                box->UpdateMenuItemState(menu, i, NIDTable::Intern(menu->GetItem(i)->nid.GetData()), state),
                S_OK);
            enabled.push_back(state.enabled);
        }
        return enabled;
    };
    // The labels come from the table's four strings, in the order cut, copy, paste, delete.
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Utf8(menu->GetItem(i)->label), expected[i][0]);
        EXPECT_EQ(Utf8(menu->GetItem(i)->nid), expected[i][1]);
    }
    // An empty backend text counts as nothing to paste, and with nothing selected the other three
    // entries are off as well.
    backend.text.clear();
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false})) << "no selection, nothing to paste";
    // (0, 5) selects "alpha " and a one-character clipboard makes all four entries available.
    box->SelectRange(0, 5);
    backend.text = "x";
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true}));
}

TEST_F(TextEntryFixture, PasteIsFilteredBoundedAndWhole)
{
    Build(u"42");
    box->SetCaretPosition(2, false);
    box->characterFilter = String(u"0123456789");
    // One refused character refuses the whole paste with E_FAIL; the digit before it is not
    // inserted alone.
    backend.text = "7x";
    EXPECT_EQ(box->PerformEdit(LClipboard::EditPaste), E_FAIL) << "letters pasted into a number box";
    EXPECT_EQ(U16(*box), u"42");
    backend.text = "7";
    // Pasted at the caret, 2, after "42".
    EXPECT_EQ(box->PerformEdit(LClipboard::EditPaste), S_OK);
    EXPECT_EQ(U16(*box), u"427");
    box->characterFilter = String();
    // A huge clipboard text is refused whole, with or without a length limit of the box's.
    backend.text.assign(size_t(LTextBox::MaxEditLength) + 1, 'z');
    EXPECT_FALSE(box->CanPerformEdit(LClipboard::EditPaste));
    EXPECT_EQ(box->PerformEdit(LClipboard::EditPaste), E_FAIL);
    // The largest int32_t limit: 3 + 100 = 103 must be checked against it without overflowing, and
    // fits.
    box->maxLength = 2147483647;
    backend.text.assign(100, 'z');
    EXPECT_EQ(box->PerformEdit(LClipboard::EditPaste), S_OK) << "no overflow near the largest limit";
    EXPECT_EQ(box->GetTextLength(), 103);
    // 103 + 100 = 203 exceeds 104, so Paste is reported unavailable.
    box->maxLength = 104;
    EXPECT_FALSE(box->CanPerformEdit(LClipboard::EditPaste));
    // A lone surrogate is never copied or pasted as half a character.
    box->maxLength = 0;
    box->SetText(String(u"a"));
    // The clipboard holds a string object whose middle unit is a lone high surrogate; it is pasted
    // as U+FFFD, so "a" with the caret at 1 becomes four units.
    clipboard->SetData(RCPtr<LRefCountedObject>(NewStringObject(String(u"b\xD800"
                                                                       u"c"))
                                                    .Get()));
    box->SetCaretPosition(1, false);
    EXPECT_EQ(box->PerformEdit(LClipboard::EditPaste), S_OK);
    EXPECT_EQ(U16(*box), u"ab\uFFFDc");
}

TEST_F(TextEntryFixture, APasteIntoAOneLineBoxTakesOneLine)
{
    Build();
    // Each clipboard text, pasted into the emptied box, must be stored as one line with the caret
    // at its end: a CR LF pair gives one space, two CRs give two, a tab or a trailing break gives
    // one, and each separator in the fourth case gives one space.
    struct Case
    {
        const char* clip;
        std::u16string stored;
    } cases[] = {
        {"first\nsecond\r\nthird\ttab", u"first second third tab"},
        {"a\r\rb", u"a  b"},
        {"end of line\n", u"end of line "},
        {"para\xE2\x80\xA8graph\xE2\x80\xA9x\x0B\x0Cy", u"para graph x  y"},
        {"plain", u"plain"},
    };
    for (const Case& c : cases)
    {
        box->SetText(String());
        backend.text = c.clip;
        EXPECT_TRUE(box->CanPerformEdit(LClipboard::EditPaste)) << c.clip;
        EXPECT_EQ(box->PerformEdit(LClipboard::EditPaste), S_OK) << c.clip;
        EXPECT_EQ(U16(*box), c.stored) << c.clip;
        EXPECT_EQ(box->GetCaretPosition(), int32_t(c.stored.size())) << c.clip;
    }
    // The limit counts what is stored: a line break of two characters becomes one space.
    box->SetText(String(u"ab"));
    box->SetCaretPosition(2, false);
    box->maxLength = 5;
    backend.text = "c\r\nd";
    EXPECT_TRUE(box->CanPerformEdit(LClipboard::EditPaste));
    EXPECT_EQ(box->PerformEdit(LClipboard::EditPaste), S_OK);
    EXPECT_EQ(U16(*box), u"abc d");
    // Over a selection the same.
    box->maxLength = 0;
    // (0, 1) covers "ab", which "x y" replaces; with the limit at 0 all six units are kept.
    box->SelectRange(0, 1);
    backend.text = "x\ny";
    EXPECT_EQ(box->PerformEdit(LClipboard::EditPaste), S_OK);
    EXPECT_EQ(U16(*box), u"x yc d");
    // A box that shows several lines keeps the breaks.
    box->multiLine = true;
    box->SetText(String());
    backend.text = "one\ntwo";
    EXPECT_EQ(box->PerformEdit(LClipboard::EditPaste), S_OK);
    EXPECT_EQ(U16(*box), u"one\ntwo");
}

TEST_F(TextEntryFixture, TheViewFollowsTheCaretWhereverItGoes)
{
    Build();
    // The caret's place in the view must lie within the text area.
    const auto inView = [&]
    {
        // The caret's x in view coordinates is its content x less the scroll; a pixel of slack on
        // each side allows for rounding.
        const RectT<float> area = box->GetTextArea();
        const double x = box->GetCaretRect().x - box->GetScrollOffset().x;
        return x >= area.x - 1 && x + box->GetCaretRect().width <= area.x + area.width + 1;
    };
    const std::u16string typed = u"typing far past the right edge of a box two hundred pixels wide";
    // One key per character, checking the view after each, since the scroll must follow every step
    // and not only the last.
    for (char16_t c : typed)
    {
        Type(std::u16string(1, c));
        ASSERT_TRUE(inView()) << "after " << box->GetCaretPosition() << " characters";
    }
    EXPECT_GT(box->GetScrollOffset().x, 0.0) << "the text is wider than the box";
    struct Step
    {
        const char* what;
        uint32_t key;
        // An exact offset expected after the step, or a negative number for any offset above 0.
        double scroll; // < 0: any
    } steps[] = {
        {"Home", TbKey(VX::VirtualKey::Home), 0.0},
        {"End", TbKey(VX::VirtualKey::End), -1.0},
        {"Home again", TbKey(VX::VirtualKey::Home), 0.0},
        {"Shift+End", TbKey(VX::VirtualKey::End, TbShift), -1.0},
    };
    for (const Step& step : steps)
    {
        Key(step.key);
        EXPECT_TRUE(inView()) << step.what;
        if (step.scroll >= 0)
            EXPECT_EQ(box->GetScrollOffset().x, step.scroll) << step.what;
        else
            EXPECT_GT(box->GetScrollOffset().x, 0.0) << step.what;
    }
    // Home put the caret at 0, so Shift+End selects every unit typed.
    EXPECT_EQ(box->GetSelectionLength(), int32_t(typed.size())) << "Shift+End selected the whole text";
    // The end of the text shows: its last character's box lies in the view.
    const RectT<float> last = box->GetCharRect(int32_t(typed.size()) - 1);
    const RectT<float> area = box->GetTextArea();
    EXPECT_LE(last.x + last.width - box->GetScrollOffset().x, area.x + area.width);
    EXPECT_GE(last.x - box->GetScrollOffset().x, area.x);
}

// Whatever shortens the text, the view never stays scrolled past its end: a text that now fits
// shows from its start, a longer one shows its end flush with the box.
TEST_F(TextEntryFixture, TheViewNeverScrollsPastTheText)
{
    // 65 units, far wider than the 200-pixel box.
    const std::u16string typed = u"typing a long text in the name box, far past its right edge, then";
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::u16string left;
    } cases[] = {
        {"Shift+Left 60 times, Delete",
         [this]
         {
             // Sixty Shift+Left from the end at 65 select units 5 to 65, so removing them leaves
             // "typin".
             for (int i = 0; i < 60; ++i)
                 Key(TbKey(VX::VirtualKey::Left, TbShift));
             Key(TbKey(VX::VirtualKey::Delete));
         },
         u"typin"},
        {"Shift+Left 60 times, Backspace",
         [this]
         {
             for (int i = 0; i < 60; ++i)
                 Key(TbKey(VX::VirtualKey::Left, TbShift));
             Key(TbKey(Back));
         },
         u"typin"},
        {"Shift+Left 60 times, cut",
         [this]
         {
             for (int i = 0; i < 60; ++i)
                 Key(TbKey(VX::VirtualKey::Left, TbShift));
             EXPECT_EQ(box->PerformEdit(LClipboard::EditCut), S_OK);
         },
         u"typin"},
        {"Shift+Left 60 times, a character typed over it",
         [this]
         {
             for (int i = 0; i < 60; ++i)
                 Key(TbKey(VX::VirtualKey::Left, TbShift));
             // The typed g replaces the sixty selected units, leaving six.
             Type(u"g");
         },
         u"typing"},
        {"a shorter text set keeping the caret", [this] { box->SetTextNotify(String(u"short"), false); },
         u"short"},
        {"validation replaces the text",
         [this]
         {
             // The listener outlives TearDown and SetUp, so this handler is cleared right after
             // Return to keep it out of the later cases.
             listener->onReceive = [this](const ConstRCPtr<LNotification>& n)
             {
                 if (String(n->nid) == u"NID_TEXTBOX_VALIDATING")
                     dynamic_cast<LTextValidationParams*>(n->data.Get())->text = String(u"100");
             };
             Key(TbKey(VirtualKey::Return));
             listener->onReceive = nullptr;
         },
         u"100"},
        {"the last words deleted, the rest still wider than the box",
         [this]
         {
             // Fourteen Shift+Left select "ght edge, then", leaving 51 units that still overflow
             // the box.
             for (int i = 0; i < 14; ++i)
                 Key(TbKey(VX::VirtualKey::Left, TbShift));
             Key(TbKey(VX::VirtualKey::Delete));
         },
         u"typing a long text in the name box, far past its ri"},
    };
    // Each case runs on a fresh fixture: Build and the typing at the top of the loop, TearDown and
    // SetUp at its bottom.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Build();
        Type(typed);
        ASSERT_GT(box->GetScrollOffset().x, 0.0) << "the typed text is wider than the box";
        c.act();
        ASSERT_EQ(U16(*box), c.left);
        const RectT<float> area = box->GetTextArea();
        const double content = box->GetClientExtent().x;
        const double scroll = box->GetScrollOffset().x;
        // GetClientExtent gives the text's width; if the text fits, the scroll must be 0,
        // otherwise no more than the overflow plus 3 pixels of slack.
        if (content <= area.width)
            EXPECT_EQ(scroll, 0.0) << "a text that fits shows from its start";
        else
        {
            EXPECT_LE(scroll, content - area.width + 3.0) << "no empty space after the end";
            EXPECT_GT(scroll, 0.0);
        }
        const double caret = box->GetCaretRect().x - scroll;
        EXPECT_GE(caret, area.x - 1);
        EXPECT_LE(caret + box->GetCaretRect().width, area.x + area.width + 1);
        TearDown();
        SetUp();
    }
}

TEST_F(TextEntryFixture, ADragPastTheEdgeScrollsAndSelectsOnTheClock)
{
    Build(u"a text much longer than the two hundred pixels of the box it sits in, to be dragged over");
    // y 22 lies inside the box, which spans 10 to 34.
    const int32_t y = 22;
    // One pixel into character 2, offset by the box's x of 10.
    const int32_t from = 10 + int32_t(box->GetCharRect(2).x) + 1;
    Press(from, y);
    Move(from + 10, y);
    // A drag that stays inside the box does not scroll.
    ASSERT_EQ(box->GetScrollOffset().x, 0.0);
    // Held in the right edge's zone, the view moves on with the clock and the selection follows.
    Move(10 + 198, y);
    double before = box->GetScrollOffset().x;
    int32_t selected = box->GetSelectionLength();
    for (int32_t i = 0; i < 5; ++i)
    {
        // Each 100 ms plus an idle pass lets the box's timer run, and both the scroll and the
        // selection must grow every time.
        Advance(100);
        Idle();
        EXPECT_GT(box->GetScrollOffset().x, before) << "step " << i;
        EXPECT_GT(box->GetSelectionLength(), selected) << "step " << i;
        before = box->GetScrollOffset().x;
        selected = box->GetSelectionLength();
    }
    // Back in the middle the view stops.
    Move(10 + 100, y);
    const double stopped = box->GetScrollOffset().x;
    Advance(500);
    Idle();
    EXPECT_EQ(box->GetScrollOffset().x, stopped);
    Release(10 + 100, y);
    // The selection still starts where the press was, at character 2.
    EXPECT_EQ(box->GetSelectionStart(), 2);
}

TEST_F(TextEntryFixture, MousePlacesTheCaretAndSelectsWords)
{
    Build(u"word  next");
    const RectT<float> c2 = box->GetCharRect(2);
    // y 22 is the box's middle row.
    const int32_t y = 10 + 12;
    // x 10 is the box's left edge and gives 0; 209 lies past the text's end and gives its length,
    // 10; one pixel inside either half of character 2 gives the nearer edge, 2 or 3.
    struct Case
    {
        const char* what;
        double x;
        int32_t caret;
    } cases[] = {
        {"left of the text", 10 + 0.0, 0},
        {"right of the text", 10 + 199.0, 10},
        {"left half of character 2", 10 + c2.x + 1, 2},
        {"right half of character 2", 10 + c2.x + c2.width - 1, 3},
    };
    for (const Case& c : cases)
    {
        Press(int32_t(c.x), y);
        Release(int32_t(c.x), y);
        Advance(1000);
        EXPECT_EQ(box->GetCaretPosition(), c.caret) << c.what;
    }
    // A point in the pixel between two character boxes gives the nearer edge, never the start.
    const RectT<float> c0 = box->GetCharRect(0);
    const RectT<float> c1 = box->GetCharRect(1);
    ASSERT_GT(c1.x, c0.x + c0.width) << "the boxes are one pixel narrower than the advance";
    // The midpoint of the gap between characters 0 and 1, in box coordinates, yields 1, the edge
    // after character 0.
    EXPECT_EQ(box->GetIndexFromPoint(PointT<double>((c0.x + c0.width + c1.x) / 2, 12)), 1);
    // Shift+press extends from the anchor.
    Press(10 + int32_t(c2.x) + 1, y);
    Release(10 + int32_t(c2.x) + 1, y);
    Advance(1000);
    Move(10 + 199, y);
    // The press goes straight to the root with modifier word 0x8, and the window reports the
    // button held while it is processed.
    window->os.buttons = 1;
    window->root->ProcessMouseButton(MousePress, 1, 0x8, PointT<int32_t>(10 + 199, y), 0);
    window->os.buttons = 0;
    window->root->ProcessMouseButton(MouseRelease, 1, 0x8, PointT<int32_t>(10 + 199, y), 0);
    EXPECT_EQ(Selection(), "[2,10) anchor 2 caret 10");
    Advance(1000);
    // A double click on a word followed by two blanks selects the word only.
    const int32_t inWord = 10 + int32_t(box->GetCharRect(1).x) + 1;
    // A plain press and release come first, then the double click as the native window sends it,
    // then its release.
    Press(inWord, y);
    Release(inWord, y);
    window->os.buttons = 1;
    window->root->ProcessMouseButton(MouseDoubleClick, 1, 0, PointT<int32_t>(inWord, y), 0);
    Release(inWord, y);
    // Only "word", units 0 to 4, is selected; the two blanks after it are not.
    EXPECT_EQ(Selection(), "[0,4) anchor 0 caret 4");
    Advance(1000);
    // Ctrl+click does the same.
    const int32_t inNext = 10 + int32_t(box->GetCharRect(7).x) + 1;
    Move(inNext, y);
    window->os.buttons = 1;
    // Modifier word 0x1 this time, at character 7 inside "next", which spans 6 to 10.
    window->root->ProcessMouseButton(MousePress, 1, 0x1, PointT<int32_t>(inNext, y), 0);
    window->os.buttons = 0;
    window->root->ProcessMouseButton(MouseRelease, 1, 0x1, PointT<int32_t>(inNext, y), 0);
    EXPECT_EQ(Selection(), "[6,10) anchor 6 caret 10");
    // An empty box: a press anywhere puts the caret at 0.
    box->SetText(String());
    // With no text, any point maps to 0 and the first line is empty.
    EXPECT_EQ(box->GetIndexFromPoint(PointT<double>(100, 12)), 0);
    String line;
    box->GetLineText(0, line);
    EXPECT_TRUE(line.IsEmpty());
}

TEST_F(TextEntryFixture, DragSelects)
{
    Build(u"abcdefghij");
    // The focus starts on the other box, so the press must move it to this one.
    other->SetFocus(true);
    const int32_t y = 22;
    const int32_t from = 10 + int32_t(box->GetCharRect(1).x) + 1;
    const int32_t to = 10 + int32_t(box->GetCharRect(6).x) + 1;
    Press(from, y);
    // Three-pixel steps can pass over the target, so the Move after the loop ends the drag exactly
    // on it.
    for (int32_t x = from; x <= to; x += 3)
        Move(x, y);
    Move(to, y);
    Release(to, y);
    EXPECT_TRUE(box->HasFocus());
    // The press one pixel into character 1 anchors at 1, and the release one pixel into character
    // 6 puts the caret at 6.
    EXPECT_EQ(Selection(), "[1,6) anchor 1 caret 6");
}

TEST_F(TextEntryFixture, TheSelectionBandAndTheCaretStandAtTheEdgesBetweenCharacters)
{
    // The recording renderer's boxes are padded by 3 pixels; a pen start set, it says where its
    // glyphs start and end, as the cairo renderer does. Either way the band runs from the edge
    // before the first selected character to the edge after the last, where the caret stands.
    for (const float penStart : {-1.0f, 4.0f})
    {
        SCOPED_TRACE(penStart);
        services.renderer->SetPenStart(penStart);
        Build(u"abcdef");
        // Home then Right puts the caret at 1, the edge before the first character to be selected.
        Keys({TbKey(VirtualKey::Home), TbKey(VirtualKey::Right)});
        const float before = box->GetCaretRect().x;
        Keys({TbKey(VirtualKey::Right, TbShift), TbKey(VirtualKey::Right, TbShift),
              TbKey(VirtualKey::Right, TbShift)});
        ASSERT_EQ(Selection(), "[1,4) anchor 1 caret 4");
        const float after = box->GetCaretRect().x;
        // Three characters of the model's width apart.
        EXPECT_EQ(after - before, 3.0f * 6.0f);
        // The whole window is repainted so that the band's fill is recorded.
        window->root->Invalidate(RectT<int32_t>(0, 0, 640, 480));
        // The band is found by look 10's colour in the FillRect arguments; exactly one must
        // appear, clipped from the caret's edge before the selection to the edge after it.
        const std::string band = LRecordingRenderer::Format(RGBAColor(NumberedLookColor(10)));
        int32_t bands = 0;
        for (const LRecordingRenderer::Call& call : window->PaintDirty())
            if (call.name == "FillRect" && call.arguments.find(band) != std::string::npos)
            {
                ++bands;
                EXPECT_EQ(call.clip.x, double(before));
                EXPECT_EQ(call.clip.x + call.clip.width, double(after));
            }
        EXPECT_EQ(bands, 1);
        // Start over so that the next pen start builds a new window.
        TearDown();
        SetUp();
    }
}

TEST_F(TextEntryFixture, LooksCaretAndTextInput)
{
    // Two boxes and a button with tab stop 2, so the focus can leave the boxes for a control that
    // takes no text.
    Create({Box("box", 10, 10, 200, 24), Box("other", 10, 60, 200, 24),
            Make(
                "Framework.Button", "button",
                [](LLayoutDescriptor& l)
                {
                    Place(l, 10, 100, 50, 20);
                    l.m_tabStop = 2;
                },
                {}, NumberedLooks(14))});
    box = RCPtr<LTextBox>(FindAs<LTextBox>("box"));
    other = RCPtr<LTextBox>(FindAs<LTextBox>("other"));
    // Unfocused, the other box shows look 0; a focused box shows look 3.
    EXPECT_EQ(LookOf(other.Get()), 0);
    // The text input follows the focus from box to box and ends when no box has it.
    box->SetFocus(true);
    EXPECT_EQ(LookOf(box.Get()), 3);
    // textInput records the window's text-input requests, the last being the current state: on for
    // either box, off once the button has the focus, and on again when a box takes it back.
    ASSERT_FALSE(window->os.textInput.empty());
    EXPECT_TRUE(window->os.textInput.back());
    other->SetFocus(true);
    ASSERT_FALSE(window->os.textInput.empty());
    EXPECT_TRUE(window->os.textInput.back());
    Find("button")->SetFocus(true);
    ASSERT_TRUE(Find("button")->HasFocus());
    EXPECT_FALSE(window->os.textInput.back());
    box->SetFocus(true);
    EXPECT_TRUE(window->os.textInput.back());
    box->SetText(String(u"abcdef"));
    box->SelectRange(1, 3);
    // The selection is the overlay's region, the rest the focused look's.
    EXPECT_GT(box->GetLookWeight(10), 0.0f);
    EXPECT_EQ(LookOf(box.Get()), 3);
    // The caret blinks: shown 0.5 s, hidden 0.3 s.
    box->SetCaretPosition(2, false);
    EXPECT_TRUE(box->IsCaretVisible());
    Advance(499);
    Idle();
    EXPECT_TRUE(box->IsCaretVisible());
    Advance(2);
    Idle();
    EXPECT_FALSE(box->IsCaretVisible());
    Advance(300);
    Idle();
    EXPECT_TRUE(box->IsCaretVisible());
    // Drawn as a line of the contrasting colour; no caret without the focus.
    window->root->Invalidate(RectT<int32_t>(0, 0, 640, 480));
    const std::string drawn = Describe(window->PaintDirty());
    EXPECT_NE(drawn.find("DrawLine"), std::string::npos) << drawn;
    // Once the other box has the focus, a second of time and a repaint leave this box's caret
    // hidden.
    other->SetFocus(true);
    window->root->Invalidate(RectT<int32_t>(0, 0, 640, 480));
    Advance(1000);
    Idle();
    (void)window->PaintDirty();
    EXPECT_FALSE(box->IsCaretVisible());
}

} // namespace
} // namespace ControlsTest
