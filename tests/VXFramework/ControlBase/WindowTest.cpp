// The whole road of a window: a skin of forty controls created into a tree, laid out, drawn,
// hit-tested, switched to a second skin and released.
#include "ControlTestSupport.h"
#include "TestSkin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{

using namespace ControlTest;

// FW_CONTROLBASE_TEST_DATA names the directory holding the test data.
std::string DataPath(const char* name)
{
    return std::string(FW_CONTROLBASE_TEST_DATA) + "/" + name;
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read first, so TearDown can tell whether any control made by the test is still alive.
        liveBefore = LControl::GetLiveCount();
        RegisterTestClasses(services);
        SetTestStrings(services);
        // Classes and strings are registered and the skin is added to topLevel before the Window
        // exists and the root control is created by name, so creation finds all three.
        services.topLevel.push_back(MakeMainSkin());
        window = std::make_unique<Window>(services);
        ASSERT_EQ(window->root->CreateRootControl(u"mainControl"), S_OK);
        main = window->root->GetRootControl();
        ASSERT_TRUE(main);
    }

    void TearDown() override
    {
        // main is dropped before the window, so the live-count check sees the whole tree released;
        // any reference a test still holds shows up here as controls left alive.
        main = nullptr;
        window.reset();
        EXPECT_EQ(LControl::GetLiveCount(), liveBefore) << "controls left alive";
    }

    // Walks a slash-separated path of child names from mainControl: "header/buttonExit" finds
    // header, then its child. An empty path gives mainControl itself, and a missing name gives
    // null, which ends the loop.
    LControl* Find(const char* path)
    {
        LControl* control = main.Get();
        std::string rest = path;
        while (control && !rest.empty())
        {
            const size_t slash = rest.find('/');
            const std::string name = rest.substr(0, slash);
            control = control->FindChild(String(name.c_str())).Get();
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        return control;
    }

    std::string RectOf(const char* path)
    {
        LControl* control = Find(path);
        // Gives "missing" rather than failing, so a lost control shows up in the compared text.
        return control ? RectText(control->GetRect()) : std::string("missing");
    }

    TestServices services;
    std::unique_ptr<Window> window;
    RCPtr<LControl> main;
    int32_t liveBefore = 0;
};

TEST_F(WindowTest, CreatesTheTreeFromTheSkin)
{
    std::vector<RCPtr<LControl>> all;
    main->CollectDescendants(all);
    std::vector<std::string> names;
    for (const RCPtr<LControl>& control : all)
        names.push_back(Utf8(control->GetName()));
    // A depth-first walk in skin order: each control is followed by its own descendants before its
    // next sibling.
    const std::vector<std::string> expected = {"header",
                                               "title",
                                               "buttonExit",
                                               "buttonUpdateFirmware",
                                               "floatingTip",
                                               "buttonReinitialize",
                                               "buttonScanForDevice",
                                               "labelDeviceInformation",
                                               "labelExpand",
                                               "labelMax",
                                               "progressBar",
                                               "activeOverlay",
                                               "percentCompleteLabel",
                                               "percentSymbolLabel",
                                               "timeRemainingLabel",
                                               "listPanel",
                                               "row0",
                                               "row1",
                                               "row2",
                                               "row3",
                                               "row4",
                                               "row5",
                                               "row6",
                                               "row7",
                                               "row8",
                                               "row9",
                                               "scrollCorner",
                                               "statusRow",
                                               "led0",
                                               "led1",
                                               "led2",
                                               "led3",
                                               "led4",
                                               "led5",
                                               "led6",
                                               "led7",
                                               "led8",
                                               "led9",
                                               "transparentLabel"};
    EXPECT_EQ(names, expected); // the deferred panel is not made
    EXPECT_EQ(Utf8(main->GetText()), "Tidewell Updater");
    EXPECT_EQ(Utf8(Find("header/buttonExit")->GetText()), "EXIT");
    EXPECT_EQ(Utf8(Find("listPanel/row7")->GetText()), "Row 7");
    EXPECT_EQ(window->os.titles.back(), "Tidewell Updater");
    EXPECT_TRUE(main->IsVisible(1));
    // floatingTip is the one control with clipping off, and it is counted on each ancestor:
    // mainControl and its button both report 1.
    EXPECT_EQ(main->GetUnclippedDescendantCount(), 1);
    EXPECT_EQ(Find("buttonUpdateFirmware")->GetUnclippedDescendantCount(), 1);
    for (const RCPtr<LControl>& control : all)
    {
        EXPECT_TRUE(control->IsCreated());
        EXPECT_EQ(control->GetLookCount(), 1) << Utf8(control->GetName());
        ASSERT_TRUE(control->GetFont());
        EXPECT_EQ(Utf8(control->GetFont()->GetName()), "DejaVu Sans");
    }
    EXPECT_EQ(CheckInvariants(main.Get()), "");
}

TEST_F(WindowTest, LaysTheWindowOutAndFollowsAResize)
{
    struct Case
    {
        const char* path;
        const char* at640;
        const char* at800;
    };
    // Each path with its rectangle at 640 by 480 and after growing to 800 by 600: controls sized
    // by the client rule or anchored to the right edge change, and the rest keep their place.
    const Case cases[] = {
        {"", "(0, 0, 640, 480)", "(0, 0, 800, 600)"},
        {"header", "(0, 0, 640, 40)", "(0, 0, 800, 40)"},
        {"header/buttonExit", "(550, 5, 80, 30)", "(710, 5, 80, 30)"},
        {"buttonUpdateFirmware", "(20, 60, 150, 30)", "(20, 60, 150, 30)"},
        {"buttonReinitialize", "(180, 60, 120, 30)", "(180, 60, 120, 30)"},
        {"buttonScanForDevice", "(310, 60, 120, 30)", "(310, 60, 120, 30)"},
        {"labelDeviceInformation", "(20, 100, 600, 40)", "(20, 100, 760, 40)"},
        {"labelExpand", "(20, 150, 85, 20)", "(20, 150, 85, 20)"},
        {"labelMax", "(20, 180, 300, 20)", "(20, 180, 300, 20)"},
        {"progressBar/percentCompleteLabel", "(178, 0, 40, 20)", "(178, 0, 40, 20)"},
        {"progressBar/percentSymbolLabel", "(218, 0, 12, 20)", "(218, 0, 12, 20)"},
        {"listPanel/row9", "(0, 180, 300, 20)", "(0, 180, 300, 20)"},
        {"statusRow/led9", "(148, 14, 12, 12)", "(148, 14, 12, 12)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectOf(c.path), c.at640) << c.path;

    // The fake window's size is changed before OnSize, so the two agree.
    window->os.size = {800, 600};
    window->root->OnSize(PointT<int32_t>(800, 600));
    for (const Case& c : cases)
        EXPECT_EQ(RectOf(c.path), c.at800) << c.path;
    EXPECT_EQ(CheckInvariants(main.Get()), "");
}

TEST_F(WindowTest, DrawsTheGoldenCallList)
{
    const std::string drawn = Describe(window->PaintDirty());
    const std::string path = DataPath("Window.golden");
    // Setting FW_UPDATE_GOLDEN first rewrites the golden file from this run, so the comparison
    // then passes; without it the file must already exist.
    if (std::getenv("FW_UPDATE_GOLDEN"))
        std::ofstream(path) << drawn;
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(drawn, golden.str());
    // The floating tip is drawn in the second pass, after every control of the first.
    const size_t tip = drawn.find("FFFFFFC0");
    ASSERT_NE(tip, std::string::npos) << drawn;
    // Searching for the last LED colour, not the first, is what makes this check that the tip
    // comes after every LED.
    EXPECT_GT(tip, drawn.rfind("00C0C0"));
}

TEST_F(WindowTest, RepaintsOnlyWhatTheDirtyRectangleTouches)
{
    // The first paint clears the dirty region left by creation, so the second paints only what
    // SetText made dirty.
    window->PaintDirty();
    main->FindChild(u"listPanel")->FindChild(u"row3")->SetText(u"Changed");
    const auto calls = window->PaintDirty();
    const std::string drawn = Describe(calls);
    // Row 3 lies at (20, 320, 300, 20) in the window: the background, the list and the row are
    // drawn there, and nothing else.
    std::istringstream lines(drawn);
    std::string line;
    int fills = 0;
    while (std::getline(lines, line))
    {
        // rfind from position 0 checks only whether the line starts with FillRect.
        if (line.rfind("FillRect", 0) == 0)
            ++fills;
        EXPECT_EQ(line.find("led"), std::string::npos) << line;
    }
    EXPECT_EQ(fills, 3) << drawn;
    EXPECT_NE(drawn.find("Changed"), std::string::npos) << drawn;
    // Row 2 lies next to row 3 but outside the dirty rectangle, so its text must not be drawn
    // again.
    EXPECT_EQ(drawn.find("Row 2"), std::string::npos) << drawn;
}

TEST_F(WindowTest, HitTestsATableOfPoints)
{
    struct Case
    {
        PointT<int32_t> point;
        const char* expected;
    };
    // Each point expects the topmost visible control that draws a part there; an empty name means
    // no control, as for x 640, just past the 640-wide window.
    const Case cases[] = {
        {{5, 300}, "mainControl"},   {{600, 20}, "buttonExit"},
        {{5, 5}, "header"},          {{30, 70}, "buttonUpdateFirmware"},
        {{130, 95}, "floatingTip"},  // floats above the label below it
        {{200, 70}, "mainControl"},  // the hidden button is not hit
        {{450, 155}, "mainControl"}, // a transparent label lets the point through
        {{30, 155}, "mainControl"},  // a label with a clear background is transparent too
        {{25, 325}, "row3"},         {{315, 455}, "scrollCorner"},
        {{345, 280}, "led0"},        {{30, 225}, "activeOverlay"},
        {{300, 230}, "progressBar"}, {{21, 221}, "mainControl"}, // the bar's frame: no part is drawn there
        {{639, 479}, "mainControl"}, {{640, 10}, ""},            // outside the window
    };
    for (const Case& c : cases)
    {
        PointT<int32_t> local;
        RCPtr<LControl> hit = window->root->HitTest(local, c.point, false);
        EXPECT_EQ(hit ? Utf8(hit->GetName()) : std::string(), c.expected) << c.point.x << "," << c.point.y;
    }
}

TEST_F(WindowTest, SwitchesToASecondSkinKeepingTheSurvivors)
{
    // Raw pointers for controls that should survive, references for those that leave, so the
    // dropped controls stay alive to be inspected after the switch.
    LControl* header = Find("header");
    LControl* exit = Find("header/buttonExit");
    LControl* overlay = Find("progressBar/activeOverlay");
    RCPtr<LControl> dropped = Find("buttonUpdateFirmware");
    RCPtr<LControl> droppedLabel = Find("progressBar/percentCompleteLabel");
    // The control that leaves holds the focus, the hover and an idle request.
    RCPtr<LControl> droppedTip = dropped->FindChild(u"floatingTip");
    // Focusing the button puts the focus on its floatingTip, as the assertion below checks; the
    // focus, the hover and the idle request all sit inside the subtree the second skin drops.
    ASSERT_TRUE(SUCCEEDED(dropped->SetFocus(true)));
    window->root->SetHoverControl(dropped);
    dropped->AddIdleRequest();
    ASSERT_EQ(window->root->GetFocusControl().Get(), droppedTip.Get());
    ASSERT_TRUE(dropped->ContainsFocus());

    // The tests expect existing children to be matched by name: matches are kept and laid out
    // again, the rest are detached, and names new to the tree create nothing.
    ASSERT_EQ(main->ApplyDescriptor(MakeSecondSkin()), S_OK);

    EXPECT_EQ(Find("header"), header);
    EXPECT_EQ(Find("header/buttonExit"), exit);
    EXPECT_EQ(Find("progressBar/activeOverlay"), overlay);
    EXPECT_EQ(Find("header/title"), nullptr);
    EXPECT_EQ(Find("footer"), nullptr); // a new name creates nothing
    // Only header and progressBar remain under mainControl.
    EXPECT_EQ(main->GetChildren().GetCount(), 2);
    EXPECT_EQ(RectOf("header/buttonExit"), "(10, 10, 60, 30)");
    EXPECT_EQ(RectOf("header"), "(0, 0, 640, 60)");
    // The survivors keep showing their looks, so the pointer still finds them.
    PointT<int32_t> local;
    const RCPtr<LControl> hit = window->root->HitTest(local, PointT<int32_t>(30, 20), false);
    EXPECT_EQ(hit ? Utf8(hit->GetName()) : std::string(), "buttonExit");
    EXPECT_FALSE(dropped->GetParent());
    EXPECT_FALSE(droppedLabel->GetParent());
    EXPECT_NE(window->root->GetFocusControl().Get(), droppedTip.Get());
    EXPECT_TRUE(window->root->GetFocusControl()) << "the focus moves to a control that stays";
    EXPECT_NE(window->root->GetHoverControl().Get(), dropped.Get());
    EXPECT_FALSE(dropped->ContainsFocus());
    EXPECT_FALSE(droppedTip->HasFocus());
    EXPECT_EQ(dropped->GetIdleRequestCount(), 0);
    // The tip left together with its button, so no unclipped descendant remains.
    EXPECT_EQ(main->GetUnclippedDescendantCount(), 0);
    EXPECT_EQ(CheckInvariants(main.Get()), "");
    // These references must go before TearDown counts the live controls.
    dropped = nullptr;
    droppedTip = nullptr;
    droppedLabel = nullptr;
}

} // namespace
