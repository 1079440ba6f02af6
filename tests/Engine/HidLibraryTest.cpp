// Binding the HID library, and the transport over a library with input already waiting.
#include "EngineTestSupport.h"

namespace EngineTesting
{
namespace
{

using E = LUpdateEngineInterface;

class HidLibraryTest : public FwSimTest
{
};

TEST_F(HidLibraryTest, MissingLibraryOrFunctionFailsInitialize)
{
    for (const std::string& path :
         {m_dir + "/no-such-library.so", std::string(FW_FAKEHID_INCOMPLETE_LIBRARY)})
    {
        SCOPED_TRACE(path);
        setenv("FLASHWRIGHT_HID_LIBRARY", path.c_str(), 1);
        RCPtr<TestEngine> engine = MakeEngine();
        EXPECT_EQ(engine->Initialize(String()), VX::E_FAIL);
        // Without the library nothing is found, and nothing breaks.
        VX::Array<E::DeviceDefinition> definitions;
        definitions.Add({kVid, kPid, kVid, kPid});
        engine->SetDeviceDefinitions(definitions);
        EXPECT_EQ(engine->RefreshDevices(), VX::S_OK);
        EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateNoDeviceFound);
    }
    setenv("FLASHWRIGHT_HID_LIBRARY", FW_FWSIM_LIBRARY, 1);
    RCPtr<TestEngine> engine = MakeEngine();
    EXPECT_EQ(engine->Initialize(String()), VX::S_OK);
}

TEST_F(HidLibraryTest, InputWaitingBeforeTheRequestIsNotTakenAsTheReply)
{
    setenv("FLASHWRIGHT_HID_LIBRARY", FW_FAKEHID_STALE_LIBRARY, 1);
    RCPtr<TestEngine> engine = MakeEngine();
    ASSERT_EQ(engine->Initialize(String()), VX::S_OK);
    VX::Array<E::DeviceDefinition> definitions;
    definitions.Add({kVid, kPid, kVid, kPid});
    engine->SetDeviceDefinitions(definitions);
    ASSERT_EQ(engine->RefreshDevices(), VX::S_OK);
    ASSERT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);
    // The stale report says 9.9; the answer to the query says 2.1.
    String version;
    EXPECT_EQ(engine->GetSelectedDeviceVersionText(version), VX::S_OK);
    EXPECT_TRUE(version == u"2.1");
}

} // namespace
} // namespace EngineTesting
