/*
 * Tests CPrefwardenProxy, which loads libprefwarden.so from a given folder, binds its fifteen
 * settings functions and forwards String arguments to them. The fixture loads the full library
 * from PREFWARDEN_DIR and opens a settings file in a fresh temp folder, so each test writes its
 * own file. Other cases load from an empty folder, where every call returns E_FAIL and leaves its
 * default in the outputs, and from a library exporting only three functions. The last tests check
 * how the library path is built and that LPrefwarden forwards to its proxy.
 */
#include <gtest/gtest.h>

#include "Support/TempFolder.h"
#include "Support/Utf8.h"
#include "VXFramework/System/Prefwarden.h"

using namespace VX;
using TestSupport::TempFolder;
using TestSupport::Utf8;

namespace
{

class PrefwardenProxyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT failing in SetUp stops the test, so no test body runs against an unloaded
        // proxy.
        ASSERT_EQ(m_proxy.Load(String(PREFWARDEN_DIR)), S_OK);
        m_path = String((m_folder.Path() + "/UserSettings.ini").c_str());
        ASSERT_EQ(m_proxy.OpenIniFile(m_path, u"1_0_0", u"Flashwright", m_handle), S_OK);
        // A handle above zero is what the tests pass to every later call.
        ASSERT_GT(m_handle, 0);
    }

    TempFolder m_folder;
    CPrefwardenProxy m_proxy;
    String m_path;
    int32_t m_handle = 0;
};

} // namespace

TEST_F(PrefwardenProxyTest, LoadBindsAllFunctionsOnce)
{
    EXPECT_TRUE(m_proxy.IsLoaded());
    EXPECT_EQ(m_proxy.GetBoundFunctionCount(), 15);
    // A second Load keeps the bound functions and returns S_FALSE; Unload drops all of them, and
    // unloading again returns S_FALSE.
    EXPECT_EQ(m_proxy.Load(String(PREFWARDEN_DIR)), S_FALSE) << "a second Load loads nothing";
    EXPECT_EQ(m_proxy.Unload(), S_OK);
    EXPECT_EQ(m_proxy.GetBoundFunctionCount(), 0);
    EXPECT_EQ(m_proxy.Unload(), S_FALSE);
}

TEST_F(PrefwardenProxyTest, ValuesRoundTripThroughUtf8)
{
    int32_t value = 0;
    EXPECT_EQ(m_proxy.SetIniValueInt(m_handle, u"CurrentSkinIndex", 2), 0);
    EXPECT_EQ(m_proxy.GetIniValueInt(m_handle, u"CurrentSkinIndex", 9, value), 0);
    EXPECT_EQ(value, 2);
    // A missing key returns a non-negative code and writes the default 9 into value.
    EXPECT_GT(m_proxy.GetIniValueInt(m_handle, u"Missing", 9, value), -1);
    EXPECT_EQ(value, 9);

    // Mixes characters of two, three and four UTF-8 bytes, the last a surrogate pair in UTF-16, so
    // conversion both ways is exercised.
    const String text(u"Gr\u00fc\u00dfe \u20ac \U0001F600");
    EXPECT_EQ(m_proxy.SetIniValueStr(m_handle, u"Window/Main/Title", text), 0);
    String read;
    EXPECT_EQ(m_proxy.GetIniValueStr(m_handle, u"Window/Main/Title", u"default", read), 0);
    EXPECT_EQ(Utf8(read), Utf8(text));
    // Setting Window/Main/Title creates the node Window/Main, while a sibling never written does
    // not exist.
    EXPECT_TRUE(m_proxy.DoesNodeExist(m_handle, u"Window/Main"));
    EXPECT_FALSE(m_proxy.DoesNodeExist(m_handle, u"Window/Other"));

    // A value longer than the first buffer comes back whole through the retry.
    std::u16string longText;
    // 3000 characters cycling through a to z, long enough to need the retry.
    for (int i = 0; i < 3000; ++i)
        longText += char16_t(u'a' + i % 26);
    EXPECT_EQ(m_proxy.SetIniValueStr(m_handle, u"Long", String(longText.c_str())), 0);
    EXPECT_EQ(m_proxy.GetIniValueStr(m_handle, u"Long", u"", read), 0);
    EXPECT_EQ(read.GetLength(), 3000);
    EXPECT_TRUE(read == longText.c_str());

    int32_t count = 0;
    EXPECT_EQ(m_proxy.GetKeyCount(m_handle, u"", count), 0);
    EXPECT_EQ(count, 3); // CurrentSkinIndex, Long, Window
    String name;
    EXPECT_EQ(m_proxy.GetKeyNameAt(m_handle, u"", 0, name), 0);
    EXPECT_EQ(Utf8(name), "CurrentSkinIndex");
    EXPECT_LT(m_proxy.GetKeyNameAt(m_handle, u"", 17, name), 0);
    EXPECT_EQ(Utf8(name), "CurrentSkinIndex") << "a failed read leaves the text as it was";

    // The file is written, closed and opened again so the long value is read back from disk rather
    // than memory.
    EXPECT_EQ(m_proxy.WriteIniFile(m_handle), 0);
    EXPECT_EQ(m_proxy.CloseIniFile(m_handle, 1), 0);
    int32_t reopened = 0;
    EXPECT_EQ(m_proxy.OpenIniFile(m_path, u"1_0_0", u"Flashwright", reopened), 0);
    EXPECT_EQ(m_proxy.GetIniValueStr(reopened, u"Long", u"", read), 0);
    EXPECT_EQ(read.GetLength(), 3000);
}

TEST_F(PrefwardenProxyTest, ArraysRoundTrip)
{
    EXPECT_EQ(m_proxy.SetArrayCount(m_handle, u"Recent", 2), 0);
    EXPECT_EQ(m_proxy.SetArrayItemAt(m_handle, u"Recent", 0, u"/a.bin"), 0);
    EXPECT_EQ(m_proxy.SetArrayItemAt(m_handle, u"Recent", 1, String(std::u16string(2000, u'\u00e9').c_str())),
              0);
    // Setting index 2 of a two-item array grows it, hence the count of 3.
    EXPECT_EQ(m_proxy.SetArrayItemAt(m_handle, u"Recent", 2, u"/c.bin"), 0);
    int32_t count = 0;
    EXPECT_EQ(m_proxy.GetArrayCount(m_handle, u"Recent", count), 0);
    EXPECT_EQ(count, 3);
    String item;
    EXPECT_EQ(m_proxy.GetArrayItemAt(m_handle, u"Recent", 1, item), 0);
    EXPECT_EQ(item.GetLength(), 2000) << "4000 bytes need the retry";
    // Removing index 0 moves later items down, so /c.bin is now at index 1.
    EXPECT_EQ(m_proxy.RemoveArrayItemAt(m_handle, u"Recent", 0), 0);
    EXPECT_EQ(m_proxy.GetArrayItemAt(m_handle, u"Recent", 1, item), 0);
    EXPECT_EQ(Utf8(item), "/c.bin");
}

TEST(PrefwardenProxy, WithoutLibraryEveryCallFailsWithItsDefaults)
{
    TempFolder empty;
    CPrefwardenProxy proxy;
    // An empty folder holds no library, so Load fails and nothing is bound.
    EXPECT_EQ(proxy.Load(String(empty.Path().c_str())), E_FAIL);
    EXPECT_FALSE(proxy.IsLoaded());

    int32_t handle = 5;
    EXPECT_EQ(proxy.OpenIniFile(u"/tmp/x.ini", u"1", u"P", handle), E_FAIL);
    // Outputs are reset on failure: handle becomes 0 and counts 0, while value and text take the
    // defaults passed in.
    EXPECT_EQ(handle, 0);
    int32_t value = 0;
    EXPECT_EQ(proxy.GetIniValueInt(1, u"CurrentSkinIndex", 3, value), E_FAIL);
    EXPECT_EQ(value, 3);
    String text;
    EXPECT_EQ(proxy.GetIniValueStr(1, u"Key", u"fallback", text), E_FAIL);
    EXPECT_EQ(Utf8(text), "fallback");
    int32_t count = 9;
    EXPECT_EQ(proxy.GetKeyCount(1, u"", count), E_FAIL);
    EXPECT_EQ(count, 0);
    count = 9;
    EXPECT_EQ(proxy.GetArrayCount(1, u"A", count), E_FAIL);
    EXPECT_EQ(count, 0);
    String name(u"kept");
    EXPECT_EQ(proxy.GetKeyNameAt(1, u"", 0, name), E_FAIL);
    EXPECT_EQ(proxy.GetArrayItemAt(1, u"A", 0, name), E_FAIL);
    EXPECT_EQ(Utf8(name), "kept");
    // Name keeps its text on failure, and DoesNodeExist reports false rather than an error code.
    EXPECT_FALSE(proxy.DoesNodeExist(1, u"A"));
    EXPECT_EQ(proxy.WriteIniFile(1), E_FAIL);
    EXPECT_EQ(proxy.CloseIniFile(1, 1), E_FAIL);
    EXPECT_EQ(proxy.SetIniValueInt(1, u"A", 1), E_FAIL);
    EXPECT_EQ(proxy.SetIniValueStr(1, u"A", u"x"), E_FAIL);
    EXPECT_EQ(proxy.SetArrayCount(1, u"A", 1), E_FAIL);
    EXPECT_EQ(proxy.SetArrayItemAt(1, u"A", 0, u"x"), E_FAIL);
    EXPECT_EQ(proxy.RemoveArrayItemAt(1, u"A", 0), E_FAIL);
    // Nothing was loaded, so Unload returns S_FALSE.
    EXPECT_EQ(proxy.Unload(), S_FALSE);
}

TEST(PrefwardenProxy, PartialLibraryStaysLoadedAndMissingFunctionsFailCleanly)
{
    CPrefwardenProxy proxy;
    // Load returns E_FAIL when any function is missing yet keeps the library and the three
    // functions it found.
    EXPECT_EQ(proxy.Load(String(PARTIAL_PREFWARDEN_DIR)), E_FAIL);
    EXPECT_TRUE(proxy.IsLoaded());
    EXPECT_EQ(proxy.GetBoundFunctionCount(), 3);

    int32_t handle = 0;
    EXPECT_EQ(proxy.OpenIniFile(u"/nowhere.ini", u"1", u"P", handle), 0);
    EXPECT_EQ(handle, 7);
    // The partial library always answers -2 to the first buffer: the text comes from the second.
    String text;
    // The stored text of 3000 characters needs 3001 bytes, and the proxy asks again with the size
    // the library reported.
    EXPECT_EQ(proxy.GetIniValueStr(handle, u"Key", u"", text), 0);
    EXPECT_EQ(text.GetLength(), 3000);
    EXPECT_EQ(proxy.SetIniValueStr(handle, u"Key", u"short"), 0);
    EXPECT_EQ(proxy.GetIniValueStr(handle, u"Key", u"", text), 0);
    EXPECT_EQ(Utf8(text), "short");
    // Functions the library lacks.
    int32_t value = 0;
    // Calls to functions the library lacks return E_FAIL and fill in the defaults, as when no
    // library is loaded.
    EXPECT_EQ(proxy.GetIniValueInt(handle, u"Key", 4, value), E_FAIL);
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(proxy.DoesNodeExist(handle, u"Key"));
    EXPECT_EQ(proxy.WriteIniFile(handle), E_FAIL);
    EXPECT_EQ(proxy.Unload(), S_OK);
}

TEST(PrefwardenProxy, LibraryPathIsAlwaysAbsolute)
{
    // A trailing separator is dropped and backslashes become slashes before the library name is
    // appended.
    EXPECT_EQ(CPrefwardenProxy::LibraryPath(u"/opt/fw"), "/opt/fw/libprefwarden.so");
    EXPECT_EQ(CPrefwardenProxy::LibraryPath(u"/opt/fw/"), "/opt/fw/libprefwarden.so");
    EXPECT_EQ(CPrefwardenProxy::LibraryPath(u"\\opt\\fw\\"), "/opt/fw/libprefwarden.so");
    // An empty folder means the program's own folder, still given as an absolute path.
    const std::string programFolder = CPrefwardenProxy::LibraryPath(u"");
    EXPECT_EQ(programFolder[0], '/');
    EXPECT_NE(programFolder.find("/libprefwarden.so"), std::string::npos);

    CPrefwardenProxy proxy;
    // Load refuses a relative folder rather than letting the loader search for it.
    EXPECT_EQ(proxy.Load(u"relative/folder"), E_FAIL) << "never searched for by a relative path";
}

TEST(Prefwarden, ManagerForwardsToItsProxy)
{
    // The manager's calls go to the proxy it owns, reachable through GetProxy.
    const RCPtr<LPrefwarden> manager = LPrefwarden::Create();
    EXPECT_EQ(manager->Load(String(PREFWARDEN_DIR)), S_OK);
    EXPECT_EQ(manager->GetProxy().GetBoundFunctionCount(), 15);
    TempFolder folder;
    int32_t handle = 0;
    EXPECT_EQ(manager->OpenIniFile(String((folder.Path() + "/a.ini").c_str()), u"1", u"P", handle), 0);
    EXPECT_EQ(manager->SetIniValueInt(handle, u"X", 12), 0);
    int32_t value = 0;
    EXPECT_EQ(manager->GetIniValueInt(handle, u"X", 0, value), 0);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(manager->Unload(), S_OK);
    // After Unload the manager's calls fail like an unloaded proxy's and write the default 5.
    EXPECT_EQ(manager->GetIniValueInt(handle, u"X", 5, value), E_FAIL);
    EXPECT_EQ(value, 5);
}
