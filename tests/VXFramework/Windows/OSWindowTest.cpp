// A native window's events as the controls see them, and its repaint cycle.
#include "WindowsTestSupport.h"

#include "VXFramework/Platform/KeyModifiers.h"
#include "VXFramework/Platform/VirtualKeys.h"

namespace
{

using namespace WindowsTest;
using Type = Platform::WindowEvent::Type;

// Fixture for the native window's event tests: each helper builds its event with Event(type) and
// delivers it with Send to the main window. SetUp leaves that window open, so every test acts on
// main, mainState and its controls.
class OSWindowEvents : public RoadFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first; OpenMainWindow follows, so every test starts with the main
        // window already open.
        RoadFixture::SetUp();
        OpenMainWindow();
    }
    // Wheel events land at (20, 20), the point the mouse tests press to reach the button;
    // horizontal selects sideways scrolling.
    void Wheel(int32_t delta, bool horizontal = false)
    {
        Platform::WindowEvent e = Event(Type::Wheel);
        e.x = 20;
        e.y = 20;
        e.wheelDelta = delta;
        e.horizontal = horizontal;
        Send(main, e);
    }
    // repeat defaults to 0, a fresh press; the key test passes 1 to mark an auto-repeated
    // key-down.
    void KeyEvent(Type type, int32_t virtualKey, int32_t modifiers, uint8_t repeat = 0)
    {
        Platform::WindowEvent e = Event(type);
        e.virtualKey = virtualKey;
        e.modifiers = modifiers;
        e.repeat = repeat;
        Send(main, e);
    }
    void CharEvent(char16_t c, int32_t modifiers)
    {
        Platform::WindowEvent e = Event(Type::Character);
        e.character = c;
        e.modifiers = modifiers;
        Send(main, e);
    }
};

// Wheel deltas in 1/120 notches, fractional ones from touchpads among them: one event per message
// that completes a notch, whatever the number of notches.
TEST_F(OSWindowEvents, WheelTurnsWholeNotchesIntoOneEventEach)
{
    // Each case sends its deltas in order and compares the button's recorded wheel codes, with
    // what naming the failing case. Traced: {60, 60} reaches 120 only on the second message,
    // giving one code 1; {-130} gives code 0 and keeps -10, so a following -110 makes -120 and a
    // second code 0; {100, -100, 100} never reaches a notch, so nothing arrives.
    struct Case
    {
        const char* what;
        std::vector<int32_t> deltas;
        bool horizontal;
        std::vector<int32_t> codes;
    } cases[] = {
        {"two notches at once", {240}, false, {1}},
        {"two halves", {60, 60}, false, {1}},
        {"a notch and a bit down", {-130}, false, {0}},
        {"the bit counts towards the next", {-130, -110}, false, {0, 0}},
        {"touchpad quarters", {30, 30, 30, 30, 30}, false, {1}},
        {"back and forth", {100, -100, 100}, false, {}},
        {"sideways", {120, -240}, true, {3, 2}},
    };
    for (const Case& c : cases)
    {
        // A window of its own for each case, so that no remainder carries over.
        auto state = std::make_shared<FakeNativeWindow::State>();
        state->width = 400;
        state->height = 300;
        OSWindow window(std::make_unique<FakeNativeWindow>(Platform::NativeWindowOptions{}, state), nullptr);
        state->width = 400;
        state->height = 300;
        // The fresh window borrows the main window's renderer and gets its own control tree from
        // the "mainControl" descriptor, in which the button is found by name.
        ASSERT_EQ(window.AttachRenderer(main->GetRenderer()), S_OK);
        const RCPtr<LControl> tree = services->CreateControl(descriptors["mainControl"], nullptr);
        ASSERT_EQ(window.GetRootWindow()->SetRootControl(tree), S_OK);
        auto* target = dynamic_cast<RecordingControl*>(tree->FindChild(String(u"button")).Get());
        ASSERT_TRUE(target);
        for (int32_t delta : c.deltas)
        {
            Platform::WindowEvent e = Event(Type::Wheel);
            e.x = 20;
            e.y = 20;
            e.wheelDelta = delta;
            e.horizontal = c.horizontal;
            // The events go straight to this window's OnWindowEvent, because Send only reaches the
            // fixture's main window.
            window.OnWindowEvent(e);
        }
        EXPECT_EQ(target->wheel, c.codes) << c.what;
    }
}

TEST_F(OSWindowEvents, KeysBecomeKeyCodesWithPressStateAndModifiers)
{
    // The button needs the focus to receive key events, so its SetFocus must succeed first.
    ASSERT_GE(button->SetFocus(true), 0);
    KeyEvent(Type::KeyDown, 'A', KeyModifiers::Ctrl | KeyModifiers::LeftCtrl);
    KeyEvent(Type::KeyDown, 'A', KeyModifiers::Ctrl | KeyModifiers::LeftCtrl, 1);
    KeyEvent(Type::KeyUp, 'A', KeyModifiers::Ctrl | KeyModifiers::LeftCtrl);
    ASSERT_EQ(button->keys.size(), 3u);
    // The press and the release words differ only in 0x20000000, the key-down bit the release must
    // lack; the release still reports a repeat of 1.
    EXPECT_EQ(button->keys[0].GetWord(), 0x21410000u) << "Ctrl+A down";
    EXPECT_EQ(button->keys[0].GetRepeat(), 0);
    EXPECT_EQ(button->keys[1].GetRepeat(), 1) << "auto-repeat";
    EXPECT_EQ(button->keys[2].GetWord(), 0x01410000u) << "the release has no key-down bit";
    EXPECT_EQ(button->keys[2].GetRepeat(), 1);
    // A key without virtual key counts only with Alt.
    KeyEvent(Type::KeyDown, 0, KeyModifiers::Shift);
    EXPECT_EQ(button->keys.size(), 3u);
    // With virtual key 0, Shift alone delivers nothing, but Alt makes it a key that carries
    // AltBit.
    KeyEvent(Type::KeyDown, 0, KeyModifiers::Alt | KeyModifiers::LeftAlt);
    ASSERT_EQ(button->keys.size(), 4u);
    EXPECT_EQ(button->keys[3].GetWord() & KeyCode::AltBit, KeyCode::AltBit);
    // Characters: with Alt they carry it; while a Win key is down none is delivered.
    CharEvent(u'q', KeyModifiers::Alt);
    ASSERT_EQ(button->keys.size(), 5u);
    EXPECT_EQ(button->keys[4].GetCharacter(), u'q');
    // A character typed with Alt carries AltBit but not the key-down bit.
    EXPECT_EQ(button->keys[4].GetWord() & (KeyCode::AltBit | KeyCode::KeyDownBit), KeyCode::AltBit);
    // Any character arriving while a Win key is held is dropped, so the count stays at five.
    CharEvent(u'q', KeyModifiers::Win | KeyModifiers::LeftWin);
    EXPECT_EQ(button->keys.size(), 5u);
}

TEST_F(OSWindowEvents, CharactersBeyondTheBasicPlaneArriveWholeAndTextInputFollowsTheFocus)
{
    ASSERT_GE(button->SetFocus(true), 0);
    Platform::WindowEvent e = Event(Type::Character);
    // A surrogate pair comes as one event: the control gets the lead unit as its character and the
    // trail unit in trails.
    e.character = 0xD83D;
    e.trailSurrogate = 0xDE00;
    Send(main, e);
    ASSERT_EQ(button->keys.size(), 1u);
    EXPECT_EQ(button->keys[0].GetCharacter(), 0xD83D);
    EXPECT_EQ(button->trails[0], 0xDE00);
    // The root window switches the native window's text input only for the focused control.
    const RCPtr<LRootWindow> root = button->GetRootWindow();
    ASSERT_TRUE(root);
    // Only the first and third calls reach the native window: the focused button turns text input
    // on and then off, while the call without a control changes nothing, so the log holds exactly
    // {true, false}.
    root->SetTextInputFocus(true, button.Get(), 0);
    root->SetTextInputFocus(true, nullptr, 0);
    root->SetTextInputFocus(false, button.Get(), 0);
    EXPECT_EQ(mainState->textInput, (std::vector<bool>{true, false}));
}

TEST_F(OSWindowEvents, PressTakesTheCaptureAndReleaseOutsideGivesItBack)
{
    // The move comes first so the pointer is over the button when the press arrives and takes the
    // capture.
    Mouse(Type::MouseMove, 20, 20);
    Mouse(Type::ButtonDown, 20, 20);
    EXPECT_TRUE(mainState->capture);
    EXPECT_TRUE(button->HasCapture());
    EXPECT_EQ(main->GetMouseButtons(), 1);
    // Released inside: a click; the window keeps the pointer until it leaves.
    Mouse(Type::ButtonUp, 20, 20);
    EXPECT_EQ(button->clicks, 1);
    EXPECT_FALSE(button->HasCapture());
    EXPECT_EQ(mainState->captureReleases, 0);
    // x 900 lies outside the window, so leaving it is what releases the native capture kept after
    // an inside release.
    Mouse(Type::MouseMove, 900, 20);
    EXPECT_EQ(mainState->captureReleases, 1);
    // Pressed, dragged out and released outside: no click, the capture ends at once.
    Mouse(Type::MouseMove, 20, 20);
    Mouse(Type::ButtonDown, 20, 20);
    Mouse(Type::MouseMove, 900, 500);
    Mouse(Type::ButtonUp, 900, 500);
    EXPECT_EQ(button->clicks, 1);
    EXPECT_FALSE(mainState->capture);
    EXPECT_FALSE(button->HasCapture());
    // A double click is a press with the flag: two clicks.
    Mouse(Type::ButtonDown, 20, 20, 1, 1);
    Mouse(Type::ButtonUp, 20, 20);
    Mouse(Type::ButtonDown, 20, 20, 1, 2);
    Mouse(Type::ButtonUp, 20, 20);
    EXPECT_EQ(button->clicks, 3);
}

TEST_F(OSWindowEvents, FocusLossEndsTheCaptureAndKeepsTheLastFocus)
{
    ASSERT_GE(label->SetFocus(true), 0);
    Mouse(Type::MouseMove, 20, 20);
    Mouse(Type::ButtonDown, 20, 20);
    ASSERT_TRUE(button->HasCapture());
    // The fake's focus flag is cleared before FocusLost is sent, so the native state agrees with
    // the event.
    mainState->focus = false;
    Send(main, Event(Type::FocusLost));
    EXPECT_FALSE(button->HasCapture());
    EXPECT_FALSE(mainState->capture);
    EXPECT_FALSE(main->GetRootWindow()->GetFocusControl());
    mainState->focus = true;
    Send(main, Event(Type::FocusGained));
    // The press gave the button the focus before the window lost it.
    EXPECT_EQ(main->GetRootWindow()->GetFocusControl().Get(), button.Get());
}

TEST_F(OSWindowEvents, ResizePaintsOnceAndWhole)
{
    const int32_t paints = main->GetPaintCount();
    mainState->width = 500;
    mainState->height = 360;
    Platform::WindowEvent e = Event(Type::SizeChanged);
    e.width = 500;
    e.height = 360;
    Send(main, e);
    // Clearing the log after the resize keeps only this paint's presents; the second
    // PaintPendingWindows call must find nothing pending.
    mainState->presented.clear();
    windows->PaintPendingWindows();
    windows->PaintPendingWindows();
    EXPECT_EQ(main->GetPaintCount(), paints + 1);
    ASSERT_EQ(mainState->presented.size(), 1u);
    EXPECT_EQ(mainState->presented[0].width, 500);
    EXPECT_EQ(mainState->presented[0].height, 360);
    EXPECT_FALSE(main->IsUpdatePending());
}

TEST_F(OSWindowEvents, ExposeShowsAgainWithoutDrawingAndAChangePresentsOnlyItsRectangle)
{
    // This paint flushes everything pending, so the counts taken next are a clean baseline.
    windows->PaintPendingWindows();
    const int32_t draws = label->draws + button->draws + top->draws;
    const int32_t paints = main->GetPaintCount();
    Send(main, Event(Type::Exposed));
    windows->PaintPendingWindows();
    // Exposed re-presents what is already there: presentAgain rises by one while neither the paint
    // count nor any draw count moves.
    EXPECT_EQ(mainState->presentAgain, 1);
    EXPECT_EQ(main->GetPaintCount(), paints);
    EXPECT_EQ(label->draws + button->draws + top->draws, draws);
    // The label's text changes: only its rectangle is drawn and presented.
    mainState->presented.clear();
    label->SetText(String(u"Version 1.10"));
    windows->PaintPendingWindows();
    EXPECT_EQ(main->GetPaintCount(), paints + 1);
    EXPECT_GT(label->draws, 0);
    int64_t area = 0;
    for (const auto& r : mainState->presented)
        area += int64_t(r.width) * r.height;
    // Only the label's rectangle is presented, 200 × 24 = 4800 pixels in all.
    EXPECT_EQ(area, 200 * 24);
}

TEST_F(OSWindowEvents, RedrawAskedDuringAPaintWaitsForTheNextOne)
{
    windows->PaintPendingWindows();
    const int32_t paints = main->GetPaintCount();
    // redrawWhileDrawing makes the label ask for a redraw during its own draw; that request must
    // neither throw nor join the running paint, so it stays pending and needs one more paint.
    label->redrawWhileDrawing = true;
    label->SetText(String(u"Busy"));
    EXPECT_NO_THROW(windows->PaintPendingWindows());
    EXPECT_EQ(main->GetPaintCount(), paints + 1);
    EXPECT_TRUE(main->IsUpdatePending()) << "the redraw comes as the next paint";
    label->redrawWhileDrawing = false;
    windows->PaintPendingWindows();
    EXPECT_EQ(main->GetPaintCount(), paints + 2);
    EXPECT_FALSE(main->IsUpdatePending());
}

TEST_F(OSWindowEvents, DrawingThatLeftAClipBehindDoesNotStopPainting)
{
    windows->PaintPendingWindows();
    // Someone drew into the window's context and did not take its clip off again.
    const RCPtr<LRenderer>& renderer = main->GetRenderer();
    renderer->RenderStart(main->GetRenderContext());
    // PushClip has no matching pop, so a saved state stays on the window's context after
    // RenderFinish.
    renderer->PushClip(RectT<double>(0, 0, 400, 300), RectT<double>(0, 0, 10, 10), RCPtr<LStencil>(), false);
    renderer->RenderFinish(main->GetRenderContext());
    ASSERT_FALSE(main->GetRenderContext()->GetSavedStates().empty());
    const int32_t draws = label->draws;
    label->SetText(String(u"Updating"));
    windows->PaintPendingWindows();
    // The later paint must still draw the label and clear the pending update despite that leftover
    // state.
    EXPECT_GT(label->draws, draws);
    EXPECT_FALSE(main->IsUpdatePending());
}

} // namespace
