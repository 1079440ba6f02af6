// The fonts of the main window's screen are resolved when its control is made: drawing any state
// of the screen afterwards (hidden controls shown, every look, controls made later from the skin)
// looks no face up; and a font that cannot be resolved fails the making of the window's control
// instead of a later drawing. The renderer's face look-ups are counted through its resolver.
#include "WindowsTestSupport.h"

#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/Gdi/GDIFontFace.h"

#include <atomic>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace
{

using namespace WindowsTest;

// A family that no earlier test of this program has asked for, so that its face is not known yet.
std::string FreshFamily(const char* what)
{
    static std::atomic<int> next{0};
    return std::string("Flashwright ") + what + " " + std::to_string(next++);
}

// The renderer's face look-ups, counted, and the families whose look-up fails (as when fontconfig
// cannot allocate).
struct Lookups
{
    std::mutex lock;
    std::vector<std::string> asked;
    std::set<std::string> failing;
};
Lookups& TheLookups()
{
    static Lookups lookups;
    return lookups;
}

std::shared_ptr<GDIFontFace> CountingResolver(const std::string& family, int32_t style)
{
    {
        Lookups& lookups = TheLookups();
        const std::lock_guard<std::mutex> hold(lookups.lock);
        lookups.asked.push_back(family + "/" + std::to_string(style));
        if (lookups.failing.count(family))
            return nullptr;
    }
    return GDIFontFace::Resolve(family, style);
}

std::string Asked()
{
    Lookups& lookups = TheLookups();
    const std::lock_guard<std::mutex> hold(lookups.lock);
    std::string out;
    for (const std::string& each : lookups.asked)
        out += each + " ";
    return out;
}

void ForgetAsked()
{
    Lookups& lookups = TheLookups();
    const std::lock_guard<std::mutex> hold(lookups.lock);
    lookups.asked.clear();
}

class WindowFonts : public RoadFixture
{
protected:
    void SetUp() override
    {
        m_previous = GDIFontFace::SetResolver(&CountingResolver);
        RoadFixture::SetUp();
    }
    void TearDown() override
    {
        RoadFixture::TearDown();
        TheLookups().failing.clear();
        GDIFontFace::SetResolver(m_previous);
    }
    GDIFontFace::Resolver m_previous = nullptr;

    // A control whose every look draws its text, in its own font.
    static Spec TextChild(const char* name, double y, std::map<std::u16string, std::u16string> params = {})
    {
        Spec spec = Child(name, 10, y, 300, 24, 0);
        spec.looks = ControlTest::MakeLookList(
            {ControlTest::MakeLook("plain", ControlTest::SolidPart("plain", 0xFF203040u), 0xFFFFFFFFu),
             ControlTest::MakeLook("lit", ControlTest::SolidPart("lit", 0xFF506070u), 0xFFFFFF00u)});
        spec.params = std::move(params);
        return spec;
    }
    static void SetFont(const RCPtr<LControlDescriptor>& descriptor, const char* child,
                        const std::string& family, int32_t style)
    {
        const auto& children = descriptor->GetChildren();
        for (int32_t i = 0; i < children.GetCount(); ++i)
            if (const RCPtr<LControlDescriptor>& each = children.GetAt(uint32_t(i));
                each->GetName() == String(child))
            {
                if (!family.empty())
                    each->GetSkin()->SetFontName(String(family.c_str()));
                each->GetSkin()->SetFontStyle(style);
                each->GetSkin()->SetFontInheritsFromParent(false);
            }
    }
    // The main control (its button and label) with a serif bold title, a body in the application's
    // font, a hidden italic note, and a child made only later (deferred) in a monospaced bold italic
    // face.
    void UseScreen(const std::string& serif, const std::string& mono)
    {
        Spec spec = MainSpec(nullptr);
        for (const Spec& child : {TextChild("title", 110), TextChild("body", 140), TextChild("note", 170),
                                  TextChild("later", 200, {{u"DEFER_CREATE", u"true"}})})
            spec.children.push_back(child);
        RCPtr<LControlDescriptor> main = ControlTest::Build(spec);
        SetFont(main, "title", serif, LFont::Bold);
        SetFont(main, "note", "", LFont::Italic);
        SetFont(main, "later", mono, LFont::Bold | LFont::Italic);
        const auto& children = main->GetChildren();
        for (int32_t i = 0; i < children.GetCount(); ++i)
            if (children.GetAt(uint32_t(i))->GetName() == String(u"note"))
                children.GetAt(uint32_t(i))->GetLayout()->m_isVisible = false;
        descriptors["mainControl"] = main;
    }
    // Every state the screen can show: each control with a text, each of its looks, the hidden
    // control shown and the deferred one made; painted after each change.
    void DrawEveryState()
    {
        const RCPtr<LControl> screen = main->GetRootWindow()->GetRootControl();
        const auto& children = screen->GetDescriptor()->GetChildren();
        for (int32_t i = 0; i < children.GetCount(); ++i)
        {
            if (children.GetAt(uint32_t(i))->GetName() == String(u"later"))
            {
                ASSERT_TRUE(LControlServices::Get().CreateControl(children.GetAt(uint32_t(i)), screen.Get()));
            }
        }
        std::vector<RCPtr<LControl>> controls;
        screen->CollectDescendants(controls);
        ASSERT_EQ(controls.size(), 6u);
        for (const RCPtr<LControl>& control : controls)
        {
            control->SetText(String(u"Firmware 1.10 \u00e9\u00df"));
            control->SetVisible(true);
        }
        for (int32_t look = 0; look < 2; ++look)
        {
            for (const RCPtr<LControl>& control : controls)
                control->SetLook(look);
            main->InvalidateAll();
            windows->PaintPendingWindows();
        }
    }
};

TEST_F(WindowFonts, NoStateOfTheScreenLooksAFontUpOnceTheWindowIsMade)
{
    UseScreen("DejaVu Serif", "DejaVu Sans Mono");
    OpenMainWindow();
    EXPECT_NE(Asked().find("DejaVu Sans Mono/3"), std::string::npos)
        << "the deferred control's face is known before it is made: " << Asked();
    const int64_t presented = mainState->presentedArea;
    ForgetAsked();
    DrawEveryState();
    EXPECT_EQ(Asked(), "");
    EXPECT_GT(mainState->presentedArea, presented) << "the states were drawn";

    // Not so for a face the screen never named: drawing it looks it up (the count above is not
    // blind).
    RCPtr<LFont> stranger;
    LFont::GetFont(stranger, String(FreshFamily("Stranger").c_str()), 9.0f, 0);
    main->GetRootWindow()->GetRootControl()->FindChild(String(u"body"))->SetFont(stranger);
    windows->PaintPendingWindows();
    EXPECT_NE(Asked().find("Flashwright Stranger"), std::string::npos) << Asked();
}

// The look-up of a face finds nothing (as when fontconfig cannot allocate): the window's control is
// not made, the failure names the font, and nothing is left on the window to draw.
TEST_F(WindowFonts, AFontThatCannotBeResolvedFailsTheMakingOfTheWindowsControl)
{
    const std::string missing = FreshFamily("Missing");
    UseScreen(missing, "DejaVu Sans Mono");
    ASSERT_EQ(app->CreateMainWindow(1), S_OK);
    TheLookups().failing.insert(missing);
    try
    {
        app->CreateMainControl();
        ADD_FAILURE() << "the control was made without its fonts";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("\"" + missing + "\" (bold)"), std::string::npos)
            << error.what();
    }
    ASSERT_TRUE(windows->GetMainWindow());
    EXPECT_FALSE(windows->GetMainWindow()->GetRootWindow()->GetRootControl());
}

} // namespace
