// A window built from skin and string documents read by the control factory, then switched to the
// document's second skin.
#include "ControlTestSupport.h"

#include "VXFramework/ControlBase/Skin/ControlFactory.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace ControlTest;

// Skin1 has four children with LayoutOrder and one deferred. The Button look list gives two slots
// and fills only index 1. Skin2 gives buttonExit other geometry and a single look list of the same
// name.
const char* const SkinDocument = R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>
<Test_Skins>
  <Application Name="Tidewell"/>
  <Colorizers>
    <Colorizer Name="Back" ColorType="SolidFill" Color="0xFF202020"/>
    <Colorizer Name="Button" ColorType="SolidFill" Color="0xFF406080"/>
    <Colorizer Name="Ink" ColorType="SolidFill" Color="0xFFFFFFFF"/>
  </Colorizers>
  <Parts>
    <Part Name="Back" Width="4" Height="4" ResizeType="Stretch" ColorizerName="Back"/>
    <Part Name="Button" Width="4" Height="4" ResizeType="Stretch" ColorizerName="Button"/>
    <Part Name="Ink" Width="1" Height="1" ResizeType="Stretch" ColorizerName="Ink"/>
  </Parts>
  <Looks>
    <Look Name="Back">
      <ClientPart Name="Back" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>
    </Look>
    <Look Name="Button">
      <ClientPart Name="Button" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>
      <TextProperties TextLeftRel="0" TextLeftAbs="2" TextRightRel="1" TextRightAbs="-2" TextHAlign="0"
        TextTopRel="0" TextTopAbs="0" TextBottomRel="1" TextBottomAbs="0" TextVAlign="0" TextForegroundPart="Ink"/>
    </Look>
  </Looks>
  <LookLists>
    <LookList Name="Back" NumLooks="1"><Look Name="Back" Index="0"/></LookList>
    <LookList Name="Button" NumLooks="2"><Look Name="Button" Index="1"/></LookList>
  </LookLists>
  <Skins>
    <Skin Name="Skin1" FontName="DejaVu Sans" FontSize="8.25" FontStyle="0">
      <SubControl Class="Test.Control" Name="mainControl" XSizeToControl="Client" XSizeRel="1"
          YSizeToControl="Client" YSizeRel="1">
        <Skin Name="main" LookList="Back"/>
        <SubControl Class="Test.Control" Name="buttonExit" XPositionRel="1" XPositionAbs="-10"
            XPlacementAnchor="1" YPositionAbs="10" XSizeAbs="80" YSizeAbs="30" LayoutOrder="2">
          <Skin Name="exit" LookList="Button"/>
        </SubControl>
        <SubControl Class="Test.Control" Name="buttonUpdate" XPositionAbs="10" YPositionAbs="10"
            XSizeAbs="120" YSizeAbs="30" LayoutOrder="1">
          <Skin Name="update" LookList="Button"/>
        </SubControl>
        <SubControl Class="Test.Control" Name="buttonScan" XPositionToControl="buttonUpdate" XPositionRel="1"
            XPositionAbs="10" YPositionAbs="10" XSizeAbs="60" YSizeAbs="30" LayoutOrder="3">
          <Skin Name="scan" LookList="Button"/>
        </SubControl>
        <SubControl Class="Test.Control" Name="later" XSizeAbs="10" YSizeAbs="10" LayoutOrder="4">
          <CreateParamList><CreateParam ID="DEFER_CREATE">True</CreateParam></CreateParamList>
        </SubControl>
      </SubControl>
    </Skin>
    <Skin Name="Skin2">
      <SubControl Class="Test.Control" Name="mainControl" XSizeToControl="Client" XSizeRel="1"
          YSizeToControl="Client" YSizeRel="1">
        <Skin Name="main" LookList="Back"/>
        <SubControl Class="Test.Control" Name="buttonExit" XPositionAbs="10" YPositionAbs="50"
            XSizeAbs="100" YSizeAbs="20">
          <Skin Name="exit" LookList="Button"/>
        </SubControl>
        <SubControl Class="Test.Control" Name="footer" XSizeAbs="10" YSizeAbs="10"/>
      </SubControl>
    </Skin>
  </Skins>
</Test_Skins>
)";

// Tables are keyed by the application or class with the control name. Locale 0x0009 matches
// SetWantedLocale(9) in the test.
const char* const StringDocument = R"(<?xml version="1.0" encoding="utf-8"?>
<Test_Strings>
  <Application Name="Tidewell"/>
  <StringTable ID="Tidewell|mainControl"><String ID="LABEL"><Locale LCID="0x0009">Tidewell</Locale></String></StringTable>
  <StringTable ID="Test.Control|buttonExit"><String ID="LABEL"><Locale LCID="0x0009">EXIT</Locale></String></StringTable>
</Test_Strings>
)";

// Services answering from a real factory, with the recording renderer measuring text.
class FactoryServices : public LControlServices, public IRenderHost
{
public:
    // Installs itself as the control services and the render host for its lifetime, and the
    // destructor removes both in reverse order.
    FactoryServices()
    {
        Install(this);
        SetRenderHost(this);
    }
    ~FactoryServices() override
    {
        SetRenderHost(nullptr);
        Install(nullptr);
    }
    RCPtr<LRenderer> GetRenderer() override { return renderer; }
    // A clock that always reads 0.
    uint32_t GetMilliseconds() override { return 0; }

    RCPtr<LRecordingRenderer> renderer{new LRecordingRenderer()};
};

TEST(LoadedSkinTest, BuildsTheWindowFromTheDocumentsAndSwitchesSkins)
{
    // Taken before the block, so the count after it shows whether anything built inside was left
    // alive.
    const int32_t live = LControl::GetLiveCount();
    {
        FactoryServices services;
        RCPtr<LControlFactory> factory = LControlFactory::Create(u"Tidewell");
        factory->RegisterControlCreateFunction(u"Test.Control", &CreateControlOfClass<TestControl>);
        factory->SetWantedLocale(9);
        ASSERT_EQ(factory->ParseStringTableXML(StringDocument, 0), S_OK);
        // On failure the factory's last parse error is printed with the assertion.
        ASSERT_EQ(factory->ParseXML(SkinDocument, 0), S_OK) << Utf8(factory->GetLastParseError());
        ASSERT_EQ(factory->SetCurrentSkinIndex(0), S_OK);
        // The factory is handed to services only after both documents are parsed and a skin is
        // chosen.
        services.SetControlFactory(factory);

        FakeOSWindow os;
        RCPtr<LRootWindow> root(new LRootWindow(services.renderer, &os));
        ASSERT_EQ(root->CreateRootControl(u"mainControl"), S_OK);
        RCPtr<LControl> main = root->GetRootControl();
        ASSERT_TRUE(main);
        std::string names;
        for (int32_t i = 0; i < main->GetChildren().GetCount(); ++i)
            names += Utf8(main->GetChildren().GetAt(i, 0)->GetName()) + " ";
        EXPECT_EQ(names, "buttonUpdate buttonExit buttonScan "); // by LayoutOrder, the deferred one left out
        EXPECT_EQ(Utf8(main->GetText()), "Tidewell");
        // The main control's text is also pushed to the fake native window as its title.
        EXPECT_EQ(os.titles.back(), "Tidewell");
        RCPtr<LControl> exit = main->FindChild(u"buttonExit");
        EXPECT_EQ(Utf8(exit->GetText()), "EXIT");
        EXPECT_EQ(RectText(main->GetRect()), "(0, 0, 640, 480)");
        // buttonExit at rel 1 less 10 with anchor 1: 640 - 10 - 80 = 550.
        EXPECT_EQ(RectText(exit->GetRect()), "(550, 10, 80, 30)");
        // buttonScan at buttonUpdate's right edge plus 10: 10 + 120 + 10 = 140.
        EXPECT_EQ(RectText(main->FindChild(u"buttonScan")->GetRect()), "(140, 10, 60, 30)");
        // The empty look-list entry keeps the button's look at index 1.
        EXPECT_EQ(exit->GetLookCount(), 2);
        EXPECT_FALSE(exit->GetLook(0));
        EXPECT_TRUE(exit->GetLook(1));
        EXPECT_EQ(Utf8(exit->GetFont()->GetName()), "DejaVu Sans");

        ASSERT_EQ(factory->SetCurrentSkinIndex(1), S_OK);
        // Reapplying Skin2 keeps the existing buttonExit object and its string, and moves it to
        // Skin2's geometry.
        ASSERT_EQ(factory->ReapplyDescriptor(main), S_OK);
        EXPECT_EQ(main->FindChild(u"buttonExit").Get(), exit.Get());
        EXPECT_EQ(main->GetChildren().GetCount(), 1);
        EXPECT_EQ(RectText(exit->GetRect()), "(10, 50, 100, 20)");
        EXPECT_EQ(Utf8(exit->GetText()), "EXIT");
        EXPECT_EQ(CheckInvariants(main.Get()), "");
        // Every reference is dropped and the factory detached before services is destroyed at the
        // end of the block.
        main = nullptr;
        exit = nullptr;
        root = nullptr;
        services.SetControlFactory(nullptr);
    }
    EXPECT_EQ(LControl::GetLiveCount(), live);
}

} // namespace
