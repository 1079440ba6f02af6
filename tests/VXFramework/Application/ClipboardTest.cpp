/*
 * Tests LClipboard against a fake system clipboard that counts reads and writes and can refuse
 * either. String objects are written out as UTF-8, and other objects stay inside the program while
 * the system text is emptied. A read returns the cached object while the system still holds what
 * was written; new text from elsewhere becomes a new string object, and empty system text reads as
 * null. Edit commands go to the router only when it has a target, whether called directly or
 * delivered from the "application" center after Initialize.
 */
#include <gtest/gtest.h>

#include "VXFramework/Application/Clipboard.h"
#include "VXFramework/Notification/Notification.h"
#include "VXFramework/Notification/NotificationCenter.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/ObjectBase/StringObject.h"

namespace VX
{
namespace
{

using String = VX::String;

// The system clipboard as another program would see it.
class FakeClipboard : public Platform::IClipboardBackend
{
public:
    // With refuse set every write fails and the text stays as it was; a successful write replaces
    // the whole text.
    bool SetText(const std::string& utf8) override
    {
        if (refuse)
            return false;
        text = utf8;
        ++writes;
        return true;
    }
    // Emptying is a write of empty text, so it fails when writes are refused and counts as a write
    // otherwise.
    bool SetEmpty() override { return SetText(std::string()); }
    bool HasText() override { return !text.empty(); }
    bool GetText(std::string& utf8) override
    {
        if (unreadable)
            return false;
        ++reads;
        utf8 = text;
        return true;
    }

    std::string text;
    bool refuse = false;
    bool unreadable = false;
    int writes = 0;
    int reads = 0;
};

class RecordingRouter : public IEditRouter
{
public:
    // The answer ignores the operation: either every edit has a target or none has.
    bool CanPerformEdit(int32_t operation) override { return hasTarget; }
    VXRESULT PerformEdit(int32_t operation) override
    {
        performed.push_back(operation);
        // 7 lets the tests tell the router's result from the clipboard's own result.
        return 7;
    }
    bool hasTarget = false;
    std::vector<int32_t> performed;
};

TEST(Clipboard, TextGoesOutAsUtf8AndComesBackCached)
{
    FakeClipboard system;
    const auto clipboard = LClipboard::Create(&system);
    const RCPtr<LRefCountedObject> value = NewStringObject(String(u"Gr\u00fc\u00dfe \u2713"));
    EXPECT_EQ(clipboard->SetData(value), S_OK);
    // The non-ASCII characters go out as multi-byte UTF-8 sequences.
    EXPECT_EQ(system.text, "Gr\xc3\xbc\xc3\x9f"
                           "e \xe2\x9c\x93");
    // The system still holds what was written, so the cached object comes back, not a copy.
    EXPECT_EQ(clipboard->GetData().Get(), value.Get());
}

TEST(Clipboard, AnotherProgramsTextIsANewValue)
{
    FakeClipboard system;
    const auto clipboard = LClipboard::Create(&system);
    clipboard->SetData(NewStringObject(String(u"mine")));
    system.text = "abc";
    const RCPtr<LRefCountedObject> read = clipboard->GetData();
    const auto text = DynamicCast<LStringObject>(read);
    ASSERT_TRUE(text);
    // The foreign text is wrapped in a new string object.
    EXPECT_TRUE(*text == u"abc");
    // Unchanged clipboard: the same object again.
    EXPECT_EQ(clipboard->GetData().Get(), read.Get());
    // Emptied by another program: nothing.
    system.text.clear();
    EXPECT_FALSE(clipboard->GetData());
}

TEST(Clipboard, OtherObjectsStayInsideTheProgram)
{
    FakeClipboard system;
    system.text = "old";
    const auto clipboard = LClipboard::Create(&system);
    const RCPtr<LRefCountedObject> object(new LTaggableObject());
    EXPECT_EQ(clipboard->SetData(object), S_OK);
    // A non-string object cannot go to the system, so the system text is emptied to mark that the
    // contents changed.
    EXPECT_EQ(system.text, "");
    EXPECT_EQ(clipboard->GetData().Get(), object.Get());
    // Another program copies text: that text is the contents now, and a later SetData works.
    system.text = "theirs";
    EXPECT_TRUE(*DynamicCast<LStringObject>(clipboard->GetData()) == u"theirs");
    EXPECT_EQ(clipboard->SetData(NewStringObject(String(u"again"))), S_OK);
    EXPECT_EQ(system.text, "again");
}

TEST(Clipboard, FailedWriteKeepsThePreviousContents)
{
    FakeClipboard system;
    const auto clipboard = LClipboard::Create(&system);
    const RCPtr<LRefCountedObject> first = NewStringObject(String(u"first"));
    ASSERT_EQ(clipboard->SetData(first), S_OK);
    system.refuse = true;
    // A refused write fails for strings and for other objects alike, since both reach the backend.
    EXPECT_EQ(clipboard->SetData(NewStringObject(String(u"never copied"))), E_FAIL);
    EXPECT_EQ(clipboard->SetData(RCPtr<LRefCountedObject>(new LTaggableObject())), E_FAIL);
    // Neither failed write replaced the cache.
    EXPECT_EQ(clipboard->GetData().Get(), first.Get());
    EXPECT_EQ(system.text, "first");
}

TEST(Clipboard, UnreadableClipboardKeepsCacheAndNullEmptiesIt)
{
    FakeClipboard system;
    const auto clipboard = LClipboard::Create(&system);
    const RCPtr<LRefCountedObject> mine = NewStringObject(String(u"mine"));
    clipboard->SetData(mine);
    system.text = "changed";
    system.unreadable = true;
    // A failed read falls back to the cached object, even though the system text has changed.
    EXPECT_EQ(clipboard->GetData().Get(), mine.Get());
    // Null clears the cached contents; with the system text then empty, the next read is null.
    EXPECT_EQ(clipboard->SetData(nullptr), S_OK);
    system.unreadable = false;
    system.text.clear();
    EXPECT_FALSE(clipboard->GetData());
}

TEST(Clipboard, EditCommandsReachTheRouterOnlyWithATarget)
{
    FakeClipboard system;
    const auto clipboard = LClipboard::Create(&system);
    EXPECT_FALSE(clipboard->CanPerformEdit(LClipboard::EditCopy));
    // Without a router nothing can be performed, and the clipboard answers 1 on its own.
    EXPECT_EQ(clipboard->PerformEdit(LClipboard::EditCopy), 1);
    RecordingRouter router;
    clipboard->SetEditRouter(&router);
    // A router without a target is not called, so the result is still 1 and nothing is recorded.
    EXPECT_EQ(clipboard->PerformEdit(LClipboard::EditCopy), 1);
    router.hasTarget = true;
    EXPECT_EQ(clipboard->PerformEdit(LClipboard::EditPaste), 7);
    ASSERT_EQ(clipboard->Initialize(), S_OK);
    // A posted "NID_EDIT_CUT_REQ" arrives as the cut operation when the queue is processed.
    const auto center = LNotificationCenterManager::GetApplicationCenter();
    center->Post(LNotification::Create(u"NID_EDIT_CUT_REQ"));
    LNotificationCenterManager::Instance()->ProcessAllQueues(false);
    // The direct paste and the delivered cut are the two recorded operations, in that order.
    ASSERT_EQ(router.performed.size(), 2u);
    EXPECT_EQ(router.performed[1], LClipboard::EditCut);
    // Unregisters so later tests that share the application center do not reach this clipboard.
    clipboard->UnregisterAll();
}

} // namespace
} // namespace VX
