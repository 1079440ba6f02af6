// Start-up reads the built-in skins and string tables through the control factory, and the
// application object answers from them.
#include "SkinTestSupport.h"

#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/Application/SkinLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace VX;

// Returns a function-local static, so the reference stays valid for the whole run.
const String& GetUniqueAppName()
{
    static const String name(u"SkinStartupTest");
    return name;
}

namespace
{

// A minimal application: each override returns a fixed value and CreateMainControl builds nothing.
// Construction goes only through Create, which wraps the object in an RCPtr.
class LSkinTestApplication : public LApplicationBase<LSkinTestApplication>
{
public:
    static RCPtr<LSkinTestApplication> Create(const RCPtr<LRefCountedObject>& factory,
                                              const RCPtr<LRefCountedObject>& table,
                                              const String& commandLine)
    {
        return RCPtr<LSkinTestApplication>(new LSkinTestApplication(factory, table, commandLine));
    }

    String GetSettingsVersion() override { return String(u"1_0_0"); }
    String GetMainControlName() override { return String(u"mainControl"); }
    int32_t GetSettingsFile(int32_t) override { return 0; }
    int32_t GetRendererType() override { return 1; }
    bool CanExit() override { return true; }
    VXRESULT CreateMainControl() override { return S_OK; }

    using LFrameworkApp::GetApplicationStringPairs;

private:
    LSkinTestApplication(const RCPtr<LRefCountedObject>& factory, const RCPtr<LRefCountedObject>& table,
                         const String& commandLine)
        : LApplicationBase<LSkinTestApplication>(factory, table, commandLine)
    {
    }
};

// Exposes GetStartupText so the test can read start-up texts before and after InitApplication.
class Entry : public MFCFrameworkApp<LSkinTestApplication>
{
public:
    using FrameworkEntryCore::GetStartupText;
};

class SkinStartupTest : public ::testing::Test
{
protected:
    // Points XDG_RUNTIME_DIR at the test's private folder, overwriting any inherited value.
    void SetUp() override { setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1); }

    VX::Test::SkinTempFolder folder;
};

TEST_F(SkinStartupTest, EntryLoadsTheBuiltInDocumentsBeforeTheApplicationExists)
{
    const RCPtr<LControlFactory> factory = LControlFactory::Create(GetUniqueAppName());
    Entry entry;
    entry.SetLanguageId(0x0409);
    // Before InitApplication has read any document, every startup text is the fallback.
    EXPECT_EQ(entry.GetStartupText(u"STARTUP_ERROR_CAPTION", u"fallback"), u"fallback");
    entry.SetControlFactory(factory);
    ASSERT_TRUE(entry.InitApplication());
    EXPECT_FALSE(entry.HasStartupFailed());
    // InitApplication read the built-in skin document (one skin) and the application name from it.
    EXPECT_EQ(factory->GetSkinCount(), 1);
    EXPECT_EQ(factory->GetApplicationName(), u"Tidewell");
    EXPECT_EQ(entry.GetStartupText(u"STARTUP_ERROR_CAPTION", u"fallback"), u"Error");
    // An id absent from the loaded tables still yields the fallback.
    EXPECT_EQ(entry.GetStartupText(u"NO_SUCH_TEXT", u"fallback"), u"fallback");
}

TEST_F(SkinStartupTest, ApplicationObjectReadsSkinsAndTextsThroughTheFactory)
{
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");
    ASSERT_EQ(factory->LoadSkinsAndStrings(u"::", 0x0409), S_OK);
    const RCPtr<LSkinTestApplication> app =
        LSkinTestApplication::Create(RCPtr<LRefCountedObject>(factory.Get()), nullptr, String());
    // The application's skin loader is the factory itself, seen through its ISkinLoader interface.
    EXPECT_EQ(app->GetSkinLoader(), static_cast<ISkinLoader*>(factory.Get()));
    EXPECT_EQ(app->GetSkinCount(), 1);
    EXPECT_EQ(app->GetFrameworkString(u"REMAINING"), u"Remaining");
    EXPECT_EQ(app->GetFrameworkString(u"NOT_THERE", u"fallback"), u"fallback");
    const IStringPairTable* pairs = app->GetApplicationStringPairs();
    ASSERT_NE(pairs, nullptr);
    IStringPairTable::Pairs read;
    pairs->GetSortedPairs(read);
    EXPECT_FALSE(read.empty());
    // SetSkin goes through to the factory, whose current index follows.
    EXPECT_EQ(app->SetSkin(0), S_OK);
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 0);
}

TEST_F(SkinStartupTest, ApplicationWithoutAFactoryHasNoSkinsOrTexts)
{
    // With a null factory, every skin and text query answers empty, 0 or null instead of failing.
    const RCPtr<LSkinTestApplication> app = LSkinTestApplication::Create(nullptr, nullptr, String());
    EXPECT_EQ(app->GetSkinLoader(), nullptr);
    EXPECT_EQ(app->GetSkinCount(), 0);
    EXPECT_TRUE(app->GetFrameworkString(u"REMAINING").IsEmpty());
    EXPECT_EQ(app->GetApplicationStringPairs(), nullptr);
}

} // namespace
