// The dialog close flow: listeners may cancel; otherwise the window is asked to end, then
// "NID_DIALOG_CLOSED", then the dialog's own hook; the close box of its window gives result 2.
#include "ControlsFixture.h"

#include "VXFramework/Controls/CancelArgs.h"
#include "VXFramework/Controls/Dialog.h"

#include <gtest/gtest.h>

namespace
{

using namespace ControlsTest;

// Gives TestDialog's overrides, which cannot reach the fixture, its log. It is set in SetUp and
// cleared only after the base TearDown.
std::vector<std::string>* g_log = nullptr;

class TestDialog : public LDialog
{
public:
    TestDialog(const RCPtr<LControl>& parent, const String& name) : LDialog(parent, name) {}
    void OnClosed() override { g_log->push_back("OnClosed"); }

protected:
    // Logs before calling the base, so "request N" comes right after the closing notification and
    // before whatever the base does.
    void RequestWindowClose(int32_t result) override
    {
        g_log->push_back("request " + std::to_string(result));
        LDialog::RequestWindowClose(result);
    }
};

class DialogTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        g_log = &log;
        services.Register("Test.Dialog", &CreateControlOfClass<TestDialog>);
        // The dialog is the root control itself, not a child of a "top" panel. top stays empty, so
        // TearDown skips the invariant check.
        services.topLevel.push_back(Build(Make("Test.Dialog", "dialog", At(0, 0, 300, 200))));
        ASSERT_EQ(window->root->CreateRootControl(u"dialog"), S_OK);
        dialog = dynamic_cast<TestDialog*>(window->root->GetRootControl().Get());
        ASSERT_TRUE(dialog);
        listener = Listener::Create();
        listener->Listen(dialog, u"NID_DIALOG_CLOSING");
        listener->Listen(dialog, u"NID_DIALOG_CLOSED");
        // Every notification heard is logged by id. A payload that is an LCancelArgs gets the
        // fixture's cancel flag, so the test decides whether "NID_DIALOG_CLOSING" refuses the
        // close.
        listener->onReceive = [this](const ConstRCPtr<LNotification>& n)
        {
            log.push_back(Utf8(String(n->nid)));
            if (auto* args = dynamic_cast<LCancelArgs*>(n->data.Get()))
                args->cancel = cancel;
        };
    }
    void TearDown() override
    {
        // The listener and the dialog pointer are let go before the base teardown resets the
        // window and compares live control counts.
        listener = nullptr;
        dialog = nullptr;
        ControlsFixture::TearDown();
        g_log = nullptr;
    }

    std::vector<std::string> log;
    bool cancel = false;
    TestDialog* dialog = nullptr;
    RCPtr<Listener> listener;
};

TEST_F(DialogTest, ACancelKeepsTheDialogOpen)
{
    cancel = true;
    // The close is refused at the closing notification, so no window request, closed notification
    // or hook follows.
    dialog->Close(5);
    EXPECT_EQ(log, std::vector<std::string>{"NID_DIALOG_CLOSING"});
    EXPECT_EQ(dialog->GetCloseResult(), 5) << "the attempt's result is kept";
    int32_t result = 0;
    // False: the window got no request to end.
    EXPECT_FALSE(window->root->TakeCloseRequest(result));
}

TEST_F(DialogTest, WithoutCancelTheWindowIsAskedThenClosedGoesOutThenTheHook)
{
    dialog->Close(7);
    EXPECT_EQ(log,
              (std::vector<std::string>{"NID_DIALOG_CLOSING", "request 7", "NID_DIALOG_CLOSED", "OnClosed"}));
    int32_t result = 0;
    ASSERT_TRUE(window->root->TakeCloseRequest(result));
    EXPECT_EQ(result, 7);
}

TEST_F(DialogTest, TheCloseBoxClosesTheDialogWithResult2)
{
    // The window's close box, as the root window sees it, going through the same listener and
    // cancel path as Close.
    window->root->CloseRequest();
    EXPECT_EQ(log,
              (std::vector<std::string>{"NID_DIALOG_CLOSING", "request 2", "NID_DIALOG_CLOSED", "OnClosed"}));
    int32_t result = 0;
    ASSERT_TRUE(window->root->TakeCloseRequest(result));
    EXPECT_EQ(result, 2);
}

TEST_F(DialogTest, TheCloseBoxOfACancellingDialogEndsNothing)
{
    cancel = true;
    window->root->CloseRequest();
    int32_t result = 0;
    // A cancel from the listener stops the close box too, so no result is queued.
    EXPECT_FALSE(window->root->TakeCloseRequest(result));
}

} // namespace
