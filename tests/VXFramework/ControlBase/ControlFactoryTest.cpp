/*
 * Tests the control factory: registering create functions by class name, resolving them for a
 * descriptor, and finding descriptors, fonts, texts and parts in loaded skins. The two recording
 * create functions stand in for real control makers, appending to a global call log that the
 * fixture clears before each test. Skins are read either from inline XML through ParseSkin, from
 * the program's built-in "::" documents, or from files written into a temporary folder. Each test
 * starts from a new factory, and tests that need isolated state build further factories of their
 * own.
 */
#include "SkinTestSupport.h"

#include "VXFramework/ControlBase/Control/DockedPart.h"
#include "VXFramework/ControlBase/Skin/LookDescriptor.h"
#include "VXFramework/ControlBase/Control/VisualPart.h"
#include "VXFramework/ControlBase/Skin/VisualPartDescriptor.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace VX
{
namespace
{

using Test::Narrow;
using Test::ParseSkin;

// What the create functions were asked to do: no control exists at this layer, so they record.
struct CreateCall
{
    // Which recorder ran, 1 for CreateFirst and 2 for CreateSecond, so a test can tell which
    // registration won.
    int function;
    // Kept as an address so tests compare identity with the descriptor passed in, not its
    // contents.
    const LControlDescriptor* descriptor;
    LControl* parent;
};
// Global because the create functions are plain function pointers with no context argument; SetUp
// clears it so calls never leak between tests.
std::vector<CreateCall> g_calls;

// Matches the ControlCreateFunction signature; the out control is ignored since nothing is built
// here.
void CreateFirst(RCPtr<LControl>&, LControl* parent, const LControlDescriptor& descriptor)
{
    g_calls.push_back({1, &descriptor, parent});
}

void CreateSecond(RCPtr<LControl>&, LControl* parent, const LControlDescriptor& descriptor)
{
    g_calls.push_back({2, &descriptor, parent});
}

// The out pointer the factory hands on: a null pointer's bytes. The control class lives in another
// part of this layer, and making or destroying a pointer to it needs the complete class.
RCPtr<LControl>& OutControl()
{
    // Static zero-filled storage, so every call hands back the same object and no RCPtr
    // constructor or destructor ever runs on it.
    alignas(RCPtr<LControl>) static unsigned char null[sizeof(RCPtr<LControl>)] = {};
    return *reinterpret_cast<RCPtr<LControl>*>(null);
}

class ControlFactoryTest : public ::testing::Test
{
protected:
    // Runs before each test body, so every test sees an empty call log.
    void SetUp() override { g_calls.clear(); }

    // Each test gets its own factory, so registrations and loaded skins never carry over between
    // tests.
    RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");
};

TEST_F(ControlFactoryTest, RegisteringANameTwiceKeepsTheFirstFunction)
{
    EXPECT_EQ(factory->RegisterControlCreateFunction(u"Framework.Button", &CreateFirst), S_OK);
    // A second registration under the same name still reports S_OK even though it changes nothing.
    EXPECT_EQ(factory->RegisterControlCreateFunction(u"Framework.Button", &CreateSecond), S_OK);
    ControlCreateFunction function = nullptr;
    // Returns S_OK and writes the out parameter only when the name is found.
    EXPECT_EQ(factory->GetControlCreateFunction(u"Framework.Button", function), S_OK);
    EXPECT_EQ(function, &CreateFirst);
}

TEST_F(ControlFactoryTest, UnregisteredTypeThrowsTheRegistryError)
{
    factory->RegisterControlCreateFunction(u"Framework.Button", &CreateFirst);
    // The lookup is case-sensitive ("button" misses "Button"), and an empty name is treated like
    // any other unknown one.
    for (const char16_t* name : {u"Framework.button", u"Framework.Label", u""})
    {
        // Seeded with a non-null value to prove that a failed lookup leaves the out parameter
        // untouched.
        ControlCreateFunction function = &CreateSecond;
        try
        {
            factory->GetControlCreateFunction(name, function);
            ADD_FAILURE() << "no error for " << Narrow(name);
        }
        catch (const std::runtime_error& error)
        {
            // rfind with position 0 only matches at the start, so this checks that the message
            // begins with the registry's prefix.
            EXPECT_EQ(std::string(error.what())
                          .rfind("Runtime Error : VX::LControlFactory::GetControlCreateFunction : ", 0),
                      0u)
                << error.what();
        }
        EXPECT_EQ(function, &CreateSecond) << "left alone";
    }
}

TEST_F(ControlFactoryTest, CreateControlResolvesTheClassOnceAndCallsItsFunction)
{
    const RCPtr<LControlDescriptor> descriptor = LControlDescriptor::Create(u"Test.Control", u"one", nullptr);
    RCPtr<LControl>& control = OutControl();
    // With nothing registered the create call throws before any create function runs, and the
    // descriptor stays unresolved.
    EXPECT_THROW(factory->CreateControl(control, *descriptor, nullptr), std::runtime_error);
    EXPECT_TRUE(g_calls.empty()) << "nothing is created for an unregistered type";
    EXPECT_EQ(descriptor->GetCreateFunction(), nullptr);

    factory->RegisterControlCreateFunction(u"Test.Control", &CreateFirst);
    LControl* const parent = reinterpret_cast<LControl*>(0x1000); // only passed on, never used
    factory->CreateControl(control, *descriptor, parent);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].function, 1);
    // The recorder gets the very descriptor object passed to CreateControl, not a copy.
    EXPECT_EQ(g_calls[0].descriptor, descriptor.Get());
    EXPECT_EQ(g_calls[0].parent, parent);

    // Once resolved, the descriptor keeps its function whatever registry it meets.
    const RCPtr<LControlFactory> other = LControlFactory::Create(u"App");
    // Registers a different function under the same class in a second factory to show the cached
    // one wins.
    other->RegisterControlCreateFunction(u"Test.Control", &CreateSecond);
    other->CreateControl(control, *descriptor, nullptr);
    ASSERT_EQ(g_calls.size(), 2u);
    // Still 1: the function resolved by the first factory is stored on the descriptor and reused
    // by the second.
    EXPECT_EQ(g_calls[1].function, 1);
}

TEST_F(ControlFactoryTest, FindTakesTheLastTopLevelDescriptorOfTheCurrentSkin)
{
    // With no skin loaded the lookup returns an empty pointer instead of throwing.
    EXPECT_FALSE(factory->FindControlDescriptor(u"dialog")) << "no skin at all";
    ASSERT_EQ(ParseSkin(*factory, R"(<r><Skins>
        <Skin Name="S1">
          <SubControl Class="A" Name="dialog"><Skin Name="1"/><SubControl Class="Inner" Name="inner"><Skin Name="i"/></SubControl></SubControl>
          <SubControl Class="B" Name="dialog"><Skin Name="2"/></SubControl>
        </Skin>
        <Skin Name="S2"><SubControl Class="C" Name="dialog"><Skin Name="3"/></SubControl></Skin>
        </Skins></r>)"),
              S_OK);
    // After parsing, the current skin is the last one read, so S2 (index 1) is selected.
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 1) << "the last top-level skin read";
    EXPECT_EQ(factory->FindControlDescriptor(u"dialog")->GetClass(), u"C");
    ASSERT_EQ(factory->SetCurrentSkinIndex(0), S_OK);
    // In S1 two top-level descriptors share the name "dialog"; the lookup returns the later one,
    // class B, not A.
    EXPECT_EQ(factory->FindControlDescriptor(u"dialog")->GetClass(), u"B");
    // Nested descriptors are not searched, and the name match is case-sensitive, as the next line
    // shows.
    EXPECT_FALSE(factory->FindControlDescriptor(u"inner")) << "only top-level descriptors";
    EXPECT_FALSE(factory->FindControlDescriptor(u"Dialog"));
    EXPECT_EQ(factory->SetCurrentSkinIndex(2), E_INVALIDARG);
    EXPECT_EQ(factory->SetCurrentSkinIndex(-1), E_INVALIDARG);
    // Rejected indices leave the earlier selection of 0 in place.
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 0);
}

TEST_F(ControlFactoryTest, SkinFontIsWrittenOnlyForTheValuesTheSkinDefines)
{
    struct Case
    {
        const char* attributes;
        // True when GetSkinFont should report that the skin defines no font value at all.
        bool none;
        const char* name;
        float size;
        int32_t style;
    };
    const Case cases[] = {
        {"", true, "keep", 5.0f, 3},
        {"FontSize=\"0.5\"", true, "keep", 5.0f, 3},
        {"FontName=\"Arial\"", false, "Arial", 5.0f, 3},
        {"FontSize=\"1\"", false, "keep", 1.0f, 3},
        {"FontStyle=\"0\"", false, "keep", 5.0f, 0},
    };
    for (const Case& c : cases)
    {
        // A new factory per case keeps each skin's font attributes from affecting the next case.
        const RCPtr<LControlFactory> fresh = LControlFactory::Create(u"App");
        ASSERT_EQ(
            ParseSkin(*fresh, std::string("<r><Skins><Skin Name=\"S\" ") + c.attributes + "/></Skins></r>"),
            S_OK);
        // Outputs are seeded with distinct values so each case can show which of them the call
        // overwrote.
        String name(u"keep");
        float size = 5.0f;
        int32_t style = 3;
        EXPECT_EQ(fresh->GetSkinFont(name, size, style), c.none) << c.attributes;
        EXPECT_EQ(Narrow(name), c.name) << c.attributes;
        EXPECT_EQ(size, c.size) << c.attributes;
        EXPECT_EQ(style, c.style) << c.attributes;
    }
}

TEST_F(ControlFactoryTest, CopyControlDescriptorStampsOutATemplate)
{
    ASSERT_EQ(
        ParseSkin(
            *factory,
            R"(<r><Skins><Skin Name="S"><SubControl Class="Framework.ListBox" Name="list"><Skin Name="l">
        <SubControl Class="Framework.ListBoxItem" Name="templateItem"><Skin Name="t"/>
        <SubControl Class="Framework.Label" Name="text"><Skin Name="x"/></SubControl></SubControl>
        </Skin></SubControl></Skin></Skins></r>)"),
        S_OK);
    // The list's first child is the template item whose Label child the copy should share.
    const RCPtr<LControlDescriptor> item = factory->FindControlDescriptor(u"list")->GetChildren().GetAt(0);
    // Cloned so the copy gets its own layout while the template's layout stays as it was.
    const RCPtr<LLayoutDescriptor> layout = item->GetLayout()->Clone();
    layout->m_yPositionToControl = u"row0";
    // The copy takes the given layout and name and shares everything else with the template.
    const RCPtr<LControlDescriptor> row = factory->CopyControlDescriptor(*item, layout, u"row1");
    EXPECT_EQ(row->GetName(), u"row1");
    EXPECT_EQ(row->GetClass(), u"Framework.ListBoxItem");
    EXPECT_EQ(row->GetLayout().Get(), layout.Get());
    EXPECT_EQ(row->GetSkin().Get(), item->GetSkin().Get());
    EXPECT_EQ(row->GetParent(), item->GetParent());
    ASSERT_EQ(row->GetChildren().GetCount(), 1);
    // The children are the same objects, not new copies, so changing a shared child affects both
    // descriptors.
    EXPECT_EQ(row->GetChildren().GetAt(0).Get(), item->GetChildren().GetAt(0).Get());
    // Confirms the clone is a separate object and the template's layout was left alone.
    EXPECT_NE(item->GetLayout().Get(), layout.Get());
}

TEST_F(ControlFactoryTest, BuiltInDocumentNamesIgnoreCaseDotsAndBlanks)
{
    // A "::" prefix names a built-in document; case, dots and blanks in the rest of the name make
    // no difference.
    for (const char16_t* source : {u"::APP_SKINS", u"::app.skins", u"::APP SKINS", u"::App.Skins"})
    {
        const RCPtr<LControlFactory> fresh = LControlFactory::Create(u"App");
        EXPECT_EQ(fresh->LoadSkins(source), S_OK) << Narrow(source);
        EXPECT_EQ(fresh->GetSkinCount(), 1) << Narrow(source);
    }
    EXPECT_EQ(factory->LoadSkins(u"::NO_SUCH_SKINS"), E_FAIL);
    // A single ":" is not the built-in prefix, so it is read as a file path and that load fails.
    EXPECT_EQ(factory->LoadSkins(u":"), E_FAIL) << "one character: a file path";
    // Both failed loads leave the factory with no skins.
    EXPECT_EQ(factory->GetSkinCount(), 0);
}

// The documents the program carries, read the way start-up reads them.
TEST_F(ControlFactoryTest, ProgramDocumentsLoadAtStartUp)
{
    // "::" loads the program's built-in skins and string tables; on failure the message prints the
    // last parse error and its detail.
    ASSERT_EQ(factory->LoadSkinsAndStrings(u"::", 0x0409), S_OK)
        << Narrow(factory->GetLastParseError()) << " " << factory->GetLastParseErrorDetail();
    EXPECT_FALSE(factory->HasParseError());
    EXPECT_EQ(factory->GetApplicationName(), u"Tidewell");
    EXPECT_EQ(factory->GetImagePath(), u"::");
    // The wanted locale is 9 here even though 0x0409 was passed in.
    EXPECT_EQ(factory->GetWantedLocale(), 9);
    EXPECT_EQ(factory->GetSkinCount(), 1);
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 0);

    String fontName;
    float fontSize = 0;
    int32_t fontStyle = -1;
    // Returns false because the built-in skin defines a font; the size 8.25 and style 0 are
    // written to the outputs.
    EXPECT_FALSE(factory->GetSkinFont(fontName, fontSize, fontStyle));
    EXPECT_FLOAT_EQ(fontSize, 8.25f);
    EXPECT_EQ(fontStyle, 0);

    const RCPtr<LControlDescriptor> main = factory->FindControlDescriptor(u"mainControl");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->GetClass(), u"Flashwright.MainControl");
    ASSERT_TRUE(factory->FindControlDescriptor(u"toolTip"));
    EXPECT_EQ(factory->FindControlDescriptor(u"toolTip")->GetClass(), u"Framework.ToolTip");

    // The members the main screen requires, with their classes and look lists.
    struct Member
    {
        const char16_t* name;
        const char16_t* className;
        int32_t looks;
    };
    // The look counts are exact: each button carries 14 looks and every label or progress bar
    // carries one.
    const Member members[] = {
        {u"buttonExit", u"Framework.Button", 14},
        {u"buttonUpdateFirmware", u"Framework.Button", 14},
        {u"buttonReinitialize", u"Framework.Button", 14},
        {u"labelDeviceInformation", u"Framework.Label", 1},
        {u"labelFirmwareFileInformation", u"Framework.Label", 1},
        {u"labelUpdateProcessInformation", u"Framework.Label", 1},
        {u"labelDeviceCannotUpdateError", u"Framework.Label", 1},
        {u"labelFileFirmwareVersion", u"Framework.Label", 1},
        {u"labelDeviceFirmwareVersion", u"Framework.Label", 1},
        {u"updaterVersionLabel", u"Framework.Label", 1},
        {u"progressBar", u"Framework.ProgressBar", 1},
    };
    const LControlDescriptor::Children& children = main->GetChildren();
    for (const Member& member : members)
    {
        RCPtr<LControlDescriptor> found;
        // Scans every child without stopping, so if two children share a name the later one is
        // checked.
        for (int32_t i = 0; i < children.GetCount(); ++i)
            if (children.GetAt(uint32_t(i))->GetName() == member.name)
                found = children.GetAt(uint32_t(i));
        ASSERT_TRUE(found) << Narrow(member.name);
        EXPECT_EQ(found->GetClass(), member.className) << Narrow(member.name);
        ASSERT_TRUE(found->GetSkin() && found->GetSkin()->GetLookList()) << Narrow(member.name);
        const RCPtr<LLookList>& looks = found->GetSkin()->GetLookList();
        EXPECT_EQ(looks->GetCount(), member.looks) << Narrow(member.name);
        for (int32_t i = 0; i < looks->GetCount(); ++i)
            EXPECT_TRUE(looks->GetAt(uint32_t(i)) && looks->GetAt(uint32_t(i))->GetClientPart())
                << Narrow(member.name) << " look " << i;
    }

    // The texts the screen and the framework fetch.
    String text;
    EXPECT_TRUE(factory->GetFrameworkText(u"STARTUP_ERROR", text));
    EXPECT_EQ(text, u"The application encountered problems during startup and will now close.");
    for (const char16_t* id :
         {u"STARTUP_ERROR_CAPTION", u"EDIT_CUT", u"EDIT_COPY", u"EDIT_PASTE", u"EDIT_DELETE",
          u"HOURS_SINGULAR", u"HOURS_PLURAL", u"MINUTES_SINGULAR", u"MINUTES_PLURAL", u"SECONDS_SINGULAR",
          u"SECONDS_PLURAL", u"REMAINING", u"EXCEPTION_ID"})
        EXPECT_TRUE(factory->GetFrameworkText(id, text)) << Narrow(id);
    // An empty class selects the top-level table for mainControl; member tables are keyed by the
    // owning class.
    const RCPtr<LStringTable> title = factory->GetControlStringTable(u"", u"mainControl");
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->HasString(u"LABEL"));
    const RCPtr<LStringTable> exit =
        factory->GetControlStringTable(u"Flashwright.MainControl", u"buttonExit");
    ASSERT_TRUE(exit && exit->GetString(u"LABEL", text));
    EXPECT_EQ(text, u"EXIT");
    const RCPtr<LStringTable> version =
        factory->GetControlStringTable(u"Flashwright.MainControl", u"updaterVersionLabel");
    ASSERT_TRUE(version && version->GetString(u"LABEL", text));
    EXPECT_EQ(text, u"Updater: %s");
    const RCPtr<LStringTable> device =
        factory->GetControlStringTable(u"Flashwright.MainControl", u"labelDeviceInformation");
    ASSERT_TRUE(device && device->GetString(u"LABEL_DEVICE_IN_UPDATE_MODE", text));
    EXPECT_EQ(text, u"Click the UPDATE FIRMWARE button to start the update process.  ")
        << "two entries joined";
    const RCPtr<LStringTable> application = factory->GetApplicationStringTable();
    ASSERT_TRUE(application && application->GetString(u"EXIT_APPLICATION_DIALOG_TITLE", text));
    // The trailing space after the question mark comes from the document and is part of the
    // expected text.
    EXPECT_EQ(text, u"Are you sure you want to exit ? ");
}

// Every part the program's controls draw can be made: pictures come from the program's own
// resources, and each cut rectangle lies inside its picture (a part of another size would be drawn
// from the wrong pixels).
TEST_F(ControlFactoryTest, ProgramSkinPartsAllDraw)
{
    ASSERT_EQ(factory->LoadSkinsAndStrings(u"::", 0x0409), S_OK);
    int pictures = 0;
    // An ASSERT inside this lambda only returns from the lambda, so one bad part does not stop the
    // walk over the others.
    const auto checkPart = [&](const RCPtr<LVisualPartDescriptor>& part, const std::string& where)
    {
        ASSERT_TRUE(part) << where;
        const RCPtr<LVisualPart>& visual = part->GetVisualPartRef();
        ASSERT_TRUE(visual) << where << " " << Narrow(part->GetName());
        // Parts without a picture are checked only for having a visual part; they have no
        // rectangle to compare.
        if (!part->GetImageSource().HasImage())
            return;
        ++pictures;
        ASSERT_TRUE(visual->GetBitmap()) << Narrow(part->GetName());
        // The visual part must have the size the descriptor declares, or it would be drawn
        // stretched or cropped.
        EXPECT_EQ(visual->GetWidth(), part->GetWidth()) << Narrow(part->GetName());
        EXPECT_EQ(visual->GetHeight(), part->GetHeight()) << Narrow(part->GetName());
        const ImageSourceRect& source = part->GetImageSource();
        // The whole source picture is loaded so the cut rectangle can be checked against its real
        // bounds.
        const RCPtr<LBitmap> whole = LBitmap::GetBitmap(source.file);
        ASSERT_TRUE(whole && whole->GetImage()) << Narrow(source.file);
        // For example, x 10 with width 20 needs a picture at least 30 pixels wide.
        EXPECT_LE(source.x + source.width, int32_t(whole->GetImage()->GetWidth())) << Narrow(part->GetName());
        EXPECT_LE(source.y + source.height, int32_t(whole->GetImage()->GetHeight()))
            << Narrow(part->GetName());
    };
    // Written as std::function because the lambda calls itself to descend into child descriptors.
    std::function<void(const RCPtr<LControlDescriptor>&)> visit =
        [&](const RCPtr<LControlDescriptor>& control)
    {
        const std::string name = Narrow(control->GetName());
        ASSERT_TRUE(control->GetSkin() && control->GetSkin()->GetLookList()) << name;
        const RCPtr<LLookList>& looks = control->GetSkin()->GetLookList();
        for (int32_t i = 0; i < looks->GetCount(); ++i)
        {
            const RCPtr<LLookDescriptor> look = looks->GetAt(uint32_t(i));
            ASSERT_TRUE(look && look->GetClientPart()) << name << " look " << i;
            // The client part, each non-client part and the optional text foreground part are all
            // checked the same way.
            checkPart(look->GetClientPart()->GetPart(), name);
            for (int32_t k = 0; k < look->GetNonClientParts().GetCount(); ++k)
                checkPart(look->GetNonClientParts().GetAt(uint32_t(k))->GetPart(), name);
            if (look->GetTextForegroundPart())
                checkPart(look->GetTextForegroundPart(), name);
        }
        for (int32_t i = 0; i < control->GetChildren().GetCount(); ++i)
            visit(control->GetChildren().GetAt(uint32_t(i)));
    };
    const RCPtr<LControlDescriptor> main = factory->FindControlDescriptor(u"mainControl");
    ASSERT_TRUE(main);
    visit(main);
    EXPECT_GT(pictures, 0) << "the screen draws its buttons and header from pictures";

    // Parts can also be looked up by name directly, outside any control's look list.
    const RCPtr<LVisualPartDescriptor> header = factory->FindPart(u"Tidewell.ProductImage");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->GetImageSource().file, u"::productimage.png");
}

TEST_F(ControlFactoryTest, SkinsAndStringsFromAFolder)
{
    const VX::Test::SkinTempFolder folder;
    // The folder holds the three documents a folder load reads: application strings, framework
    // strings and skins.
    folder.Write("StringTables.xml",
                 "<D><Application Name=\"Folded\"/><StringTable ID=\"|Folded\"><String ID=\"A\">"
                 "<Locale LCID=\"9\">a</Locale></String></StringTable></D>");
    folder.Write("FrameworkStrings.xml",
                 "<D><StringTable ID=\"Framework\"><String ID=\"B\"><Locale LCID=\"9\">b"
                 "</Locale></String></StringTable></D>");
    folder.Write("Skins.xml",
                 "<r><Colorizers><Colorizer Name=\"C\" ColorType=\"SolidFill\" Color=\"0xFF000000\"/>"
                 "</Colorizers><Parts><Part Name=\"P\" Width=\"1\" Height=\"1\" ResizeType=\"Stretch\" "
                 "ImageFile=\"Pic.PNG\" ImageLocX=\"0\" ImageLocY=\"0\"/></Parts>"
                 "<Skins><Skin Name=\"S\"/></Skins></r>");
    // The folder path is given without a trailing slash.
    ASSERT_EQ(factory->LoadSkinsAndStrings(VX::Test::Wide(folder.Path()), 0x0409), S_OK);
    EXPECT_EQ(Narrow(factory->GetImagePath()), folder.Path() + "/");
    // The image file name is lowercased and joined to the folder path, so "Pic.PNG" becomes
    // "<folder>/pic.png".
    EXPECT_EQ(Narrow(factory->FindPart(u"P")->GetImageSource().file), folder.Path() + "/pic.png");
    String text;
    EXPECT_TRUE(factory->GetFrameworkText(u"B", text));
    // The test expects the skin read as "S" to report "Folded", the application name from the
    // string document.
    EXPECT_EQ(factory->GetSkins().GetAt(0)->GetName(), u"Folded");

    // A string file that cannot be read raises; a skin document that cannot be read fails the load.
    const VX::Test::SkinTempFolder second;
    const RCPtr<LControlFactory> other = LControlFactory::Create(u"App");
    // With the folder still empty, the missing string files make the load throw instead of
    // returning an error code.
    EXPECT_THROW(other->LoadSkinsAndStrings(VX::Test::Wide(second.Path()), 9), std::runtime_error);
    second.Write("StringTables.xml", "<D/>");
    second.Write("FrameworkStrings.xml", "<D/>");
    // With both string files present but Skins.xml missing, the load returns E_FAIL instead of
    // throwing.
    EXPECT_EQ(other->LoadSkinsAndStrings(VX::Test::Wide(second.Path() + "/"), 9), E_FAIL);
    // A path that already ends in a slash gets no second slash.
    EXPECT_EQ(Narrow(other->GetImagePath()), second.Path() + "/");
    // The parse error detail names the skin document that could not be read.
    EXPECT_NE(other->GetLastParseErrorDetail().find("Skins.xml"), std::string::npos);
}

} // namespace
} // namespace VX
