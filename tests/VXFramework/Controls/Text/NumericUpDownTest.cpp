// The numeric up-down: value and text kept in step both ways through the box's validation.
#include "VXFramework/Controls/ControlsFixture.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Text/NumericUpDown.h"
#include "VXFramework/Controls/Text/TextBox.h"
#include "VXFramework/Platform/VirtualKeys.h"

#include <functional>

namespace ControlsTest
{
namespace
{

// Shifts the virtual-key code up 16 bits and ORs in 0x20000000u, giving the key code that Key
// expects.
constexpr uint32_t UpDownKey(int32_t vk)
{
    return 0x20000000u | (uint32_t(vk) << 16);
}

// Builds a NumericUpDown from a text box and two stacked arrow buttons, and keeps handles to it
// and its box for the steps that follow.
class UpDownFixture : public ControlsFixture
{
protected:
    void TearDown() override
    {
        updown = nullptr;
        box = nullptr;
        ControlsFixture::TearDown();
    }

    void Build(double minimum, double maximum, double value, int32_t decimals = 0)
    {
        const auto tab = [](double x, double y, double w, double h, int32_t stop)
        {
            return [=](LLayoutDescriptor& l)
            {
                Place(l, x, y, w, h);
                l.m_tabStop = stop;
            };
        };
        // Clears the earlier window, so a loop that calls Build again starts from an empty set of
        // windows.
        services.topLevel.clear(); // a test may make several windows
        Spec text = Make("Framework.TextBox", "textBox", tab(0, 0, 80, 24, 1), {}, NumberedLooks(12, true));
        Spec up = Make("Framework.Button", "buttonUp", At(80, 0, 20, 12), {}, NumberedLooks(14));
        Spec down = Make("Framework.Button", "buttonDown", At(80, 12, 20, 12), {}, NumberedLooks(14));
        // The text box fills the left 80 pixels; the up button (top) and down button (bottom),
        // each 20 by 12, share the right edge.
        Create({Make("Framework.NumericUpDown", "updown", tab(20, 20, 100, 24, 1), {text, up, down},
                     NumberedLooks(1))});
        updown = RCPtr<LNumericUpDown>(FindAs<LNumericUpDown>("updown"));
        ASSERT_TRUE(updown);
        box = updown->GetTextBox();
        ASSERT_TRUE(box);
        // Build sets decimals before the range and value, so both are applied with that number of
        // places.
        updown->decimals = decimals;
        ASSERT_EQ(updown->SetValueRange(minimum, maximum, 0), S_OK);
        // The value goes through NormalizeValue before SetValue, the same path the tests use
        // elsewhere.
        updown->SetValue(updown->NormalizeValue(value));
        // The box takes the focus so that the keys from Key and DispatchKey reach it.
        box->SetFocus(true);
        ASSERT_TRUE(box->HasFocus());
    }

    // Replaces the box's text by typing, then presses Return.
    void Enter(const std::u16string& typed)
    {
        // Ctrl+A then Delete empties the box. Each character is then dispatched as its own key,
        // and Return triggers validation.
        Key(0x21410000u); // Ctrl+A
        Key(UpDownKey(VirtualKey::Delete));
        for (char16_t c : typed)
        {
            RCPtr<LKeyParam> key;
            LKeyParam::Create(key, KeyCode(c, 0), 1);
            window->root->DispatchKey(key);
        }
        Key(UpDownKey(VirtualKey::Return));
    }

    std::u16string Shown() const
    {
        // Copies exactly GetLength characters from GetData into a std::u16string so it can be
        // compared with the expected text.
        return std::u16string(box->GetText().GetData(), size_t(box->GetText().GetLength()));
    }

    RCPtr<LNumericUpDown> updown;
    RCPtr<LTextBox> box;
};

TEST_F(UpDownFixture, TypedNumbersAreValidatedIntoTheValue)
{
    struct Case
    {
        const char* what;
        double minimum, maximum, value;
        int32_t decimals;
        std::u16string typed;
        std::u16string shown;
        double after;
    } cases[] = {
        {"above the range", 0, 100, 42, 0, u"150", u"100", 100},
        {"no minus without a negative minimum", 0, 100, 42, 0, u"-5", u"5", 5},
        {"a minus inside the number", -100, 100, 42, 0, u"4-2", u"42", 42},
        {"a minus alone", -10, 10, 3, 0, u"-", u"3", 3},
        {"a negative number", -10, 10, 3, 0, u"-7", u"-7", -7},
        {"two points", 0, 10, 3, 1, u"1.2.3", u"3.0", 3},
        {"the same value keeps its form", 0, 10, 5, 0, u"05", u"05", 5},
        {"zero is reformatted", 0, 10, 0, 0, u"00", u"0", 0},
        {"empty", 0, 10, 4, 0, u"", u"4", 4},
    };
    for (const Case& c : cases)
    {
        // A fresh control for each case; the TearDown and SetUp below clear all state between
        // cases.
        Build(c.minimum, c.maximum, c.value, c.decimals);
        Enter(c.typed);
        EXPECT_EQ(Shown(), c.shown) << c.what;
        EXPECT_DOUBLE_EQ(updown->GetValueScaled(), c.after) << c.what;
        TearDown();
        SetUp();
    }
}

// A number too long for the box, taken back to a short one (by validation, by the value, by the
// buttons), shows from its start: the box is not left scrolled past its text.
TEST_F(UpDownFixture, AShortNumberAfterALongOneShowsFromItsStart)
{
    struct Case
    {
        const char* what;
        std::function<void()> shorten;
        std::u16string shown;
    } cases[] = {
        {"Return: capped at the maximum", [this] { Key(UpDownKey(VirtualKey::Return)); }, u"100"},
        {"a value set", [this] { updown->SetValue(updown->NormalizeValue(7)); }, u"7"},
        {"the Down key steps through the down button",
         [this]
         {
             Key(UpDownKey(VirtualKey::Down));
             // The simulated press ends in a later idle pass, with the button's repeat.
             Advance(500);
             Idle();
             Advance(500);
             Idle();
         },
         u"99"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Build(0, 100, 42);
        Enter(u"100");
        ASSERT_EQ(Shown(), u"100");
        // End puts the caret after "100", and 21 nines make 24 digits, wider than the 80-pixel
        // box.
        Key(UpDownKey(VirtualKey::End));
        for (int i = 0; i < 21; ++i)
        {
            RCPtr<LKeyParam> key;
            LKeyParam::Create(key, KeyCode(u'9', 0), 1);
            window->root->DispatchKey(key);
        }
        ASSERT_GT(box->GetScrollOffset().x, 0.0) << "24 digits are wider than the box";
        // Each case shortens the number a different way, and each must leave the scroll offset
        // back at 0.
        c.shorten();
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(box->GetScrollOffset().x, 0.0);
        TearDown();
        SetUp();
    }
}

TEST_F(UpDownFixture, SetTextSetValueRangeAndOneRoundingRule)
{
    Build(0, 100, 42);
    EXPECT_EQ(Shown(), u"42");
    EXPECT_EQ(updown->SetText(String(u"12.7abc")), S_OK);
    // "12.7abc" goes through the box's validation and is shown as 13, and the value follows the
    // shown text.
    EXPECT_EQ(Shown(), u"13");
    EXPECT_DOUBLE_EQ(updown->GetValueScaled(), 13.0) << "the box's validation of the shown text";
    updown->SetValue(updown->NormalizeValue(42));
    // Widening the range to 0 to 1000 changes the shown text from 42 to 420. The two calls that
    // follow are refused with E_INVALIDARG and leave it unchanged.
    EXPECT_EQ(updown->SetValueRange(0, 1000, 0), S_OK);
    EXPECT_EQ(Shown(), u"420");
    EXPECT_EQ(updown->SetValueRange(0, 10, 3), E_INVALIDARG);
    EXPECT_EQ(updown->SetValueRange(0, 10, 1), E_INVALIDARG);
    EXPECT_EQ(Shown(), u"420");
    // One rounding rule for the shown number and so for the value it validates into: halves away
    // from zero, upwards as 2.7 goes up (printf's rule would show 2.5 as "2" and take the value down).
    EXPECT_EQ(updown->SetValueRange(0, 10, 0), S_OK);
    EXPECT_EQ(updown->SetText(String(u"2.5")), S_OK);
    EXPECT_EQ(Shown(), u"3");
    EXPECT_DOUBLE_EQ(updown->GetValueScaled(), 3.0);
    updown->decimals = 1;
    // With one decimal, 0.25 rounds half away from zero to 0.3.
    EXPECT_EQ(updown->SetText(String(u"0.25")), S_OK);
    EXPECT_EQ(Shown(), u"0.3");
    EXPECT_EQ(updown->SetValueRange(-10, 10, 0), S_OK);
    // -0.04 rounds to zero at one decimal, and the sign is dropped.
    EXPECT_EQ(updown->SetText(String(u"-0.04")), S_OK);
    EXPECT_EQ(Shown(), u"0.0") << "never -0.0";
    EXPECT_EQ(box->characterFilter, u"0123456789.-");
}

TEST_F(UpDownFixture, ArrowKeysAndButtonsStepWithinTheRange)
{
    Build(0, 10, 8);
    // A second reference keeps the up-down alive while the key steps run through idle passes.
    RCPtr<LNumericUpDown> hold = updown;
    const auto up = [&]
    {
        Key(UpDownKey(VirtualKey::Up));
        // The simulated press ends in a later idle pass, with the button's repeat.
        Advance(500);
        Idle();
        Advance(500);
        Idle();
    };
    up();
    EXPECT_DOUBLE_EQ(updown->GetValueScaled(), 9);
    EXPECT_EQ(Shown(), u"9");
    EXPECT_TRUE(box->HasFocus()) << "the arrow buttons never take the focus";
    // From 9, two more steps up hit the maximum of 10 and stay there.
    up();
    up();
    EXPECT_DOUBLE_EQ(updown->GetValueScaled(), 10);
    Key(UpDownKey(VirtualKey::Down));
    Advance(500);
    Idle();
    Advance(500);
    Idle();
    EXPECT_DOUBLE_EQ(updown->GetValueScaled(), 9);
    // Notifications of the box are passed on as the up-down's own.
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(updown.Get(), u"NID_TEXTBOX_VALIDATING");
    listener->Listen(updown.Get(), u"NID_TEXTBOX_VALIDATED");
    Key(UpDownKey(VirtualKey::Return));
    // Return in the box sends validating, then validated, and both arrive with the up-down as
    // sender.
    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"updown:NID_TEXTBOX_VALIDATING", "updown:NID_TEXTBOX_VALIDATED"}));
    listener->UnregisterAll();
}

TEST_F(UpDownFixture, AMissingPartIsAClearFailure)
{
    // Creates an empty window, so the up-down below has a parent to be created in.
    Create({});
    Spec text = Make("Framework.TextBox", "textBox", At(0, 0, 80, 24), {}, NumberedLooks(12, true));
    // The spec holds only the text box; both arrow buttons are absent.
    Spec spec = Make("Framework.NumericUpDown", "updown", At(20, 20, 100, 24), {text}, NumberedLooks(1));
    // ControlTest::Build here is the namespace's spec builder, not this fixture's Build. A missing
    // part makes CreateControl throw std::runtime_error.
    EXPECT_THROW(LControlServices::Get().CreateControl(ControlTest::Build(spec), top.Get()),
                 std::runtime_error);
    EXPECT_EQ(top->FindChild(u"updown").Get(), nullptr) << "taken out of its parent, not left half-made";
}

} // namespace
} // namespace ControlsTest
