// The caret's blink asks the loop to wake only at its toggles: the text box's idle request is a
// timed one whose wake time follows the blink, the caret moves and the focus.
#include "VXFramework/Controls/ControlsFixture.h"

#include "VXFramework/Controls/Text/TextBox.h"

#include <limits>

namespace ControlsTest
{
namespace
{

class CaretWakeFixture : public ControlsFixture
{
protected:
    void TearDown() override
    {
        box = nullptr;
        ControlsFixture::TearDown();
    }

    static Spec Box(const char* name, double y)
    {
        return Make(
            "Framework.TextBox", name,
            [=](LLayoutDescriptor& l)
            {
                Place(l, 10, y, 200, 24);
                l.m_tabStop = 1;
            },
            {}, NumberedLooks(12, true));
    }

    double Now() { return services.GetTime(); }

    RCPtr<LTextBox> box;
};

TEST_F(CaretWakeFixture, TheBoxWakesTheLoopOnlyAtTheCaretsToggles)
{
    const double infinity = std::numeric_limits<double>::infinity();
    Create({Box("box", 10), Box("other", 60)});
    box = RCPtr<LTextBox>(FindAs<LTextBox>("box"));
    ASSERT_TRUE(box);
    LTextBox* other = FindAs<LTextBox>("other");
    other->SetFocus(true);
    ASSERT_TRUE(other->HasFocus());
    EXPECT_EQ(box->GetNextIdleTime(), infinity);
    Advance(1000);

    // Focused: the caret shows for 0.5 s, and that is when the loop must wake.
    box->SetFocus(true);
    ASSERT_TRUE(box->HasFocus());
    const double focused = Now();
    EXPECT_DOUBLE_EQ(box->GetNextIdleTime(), focused + 0.5);
    // Passes before then change nothing and keep the time.
    Advance(250);
    Idle();
    EXPECT_TRUE(box->IsCaretVisible());
    EXPECT_DOUBLE_EQ(box->GetNextIdleTime(), focused + 0.5);
    // At the toggle the caret hides, and the next wake is 0.3 s on; then it shows for 0.5 s.
    Advance(250);
    Idle();
    EXPECT_FALSE(box->IsCaretVisible());
    EXPECT_DOUBLE_EQ(box->GetNextIdleTime(), Now() + 0.3);
    Advance(300);
    Idle();
    EXPECT_TRUE(box->IsCaretVisible());
    EXPECT_DOUBLE_EQ(box->GetNextIdleTime(), Now() + 0.5);

    // A caret move shows the caret and moves the wake 0.5 s ahead.
    box->SetText(String(u"abc"));
    Advance(120);
    box->SetCaretPosition(2, false);
    EXPECT_DOUBLE_EQ(box->GetNextIdleTime(), Now() + 0.5);
    EXPECT_EQ(box->GetIdleRequestCount(), 1);

    // Without the focus the caret needs no pass at all.
    other->SetFocus(true);
    EXPECT_EQ(box->GetNextIdleTime(), infinity);
    EXPECT_EQ(box->GetIdleRequestCount(), 0);
    Advance(2000);
    Idle();
    EXPECT_FALSE(box->IsCaretVisible());
}

} // namespace
} // namespace ControlsTest
