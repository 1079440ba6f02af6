/*
 * Builds the two skins the window tests load, and the control class and label strings those tests
 * need. Each skin is a tree of Spec values made by Control, with one layout callback per control,
 * and Build turns that tree into an LControlDescriptor. Both skins draw on one shared set of look
 * lists from TheLooks. Many layout callbacks place a control after a named sibling, so renaming a
 * control means changing the controls placed after it, the string keys in SetTestStrings and the
 * rectangles the tests expect. RegisterTestClasses and SetTestStrings run on the services before a
 * root control is created from MakeMainSkin, as the fixtures do.
 */
#include "TestSkin.h"

namespace ControlTest
{

namespace
{

// One look list per kind of control, each holding a single look with one solid part; the colour
// constants from the header are what the pixel tests look for.
struct Looks
{
    RCPtr<LLookList> background = MakeLookList({MakeLook("background", SolidPart("bg", BackgroundColor))});
    RCPtr<LLookList> header = MakeLookList({MakeLook("header", SolidPart("header", HeaderColor))});
    RCPtr<LLookList> button =
        MakeLookList({MakeLook("button", SolidPart("button", ButtonColor), 0xFFFFFFFFu)});
    // The label's part takes extra arguments; the tests expect the background to show through a
    // label's box apart from its text, and hit tests to pass through it to mainControl.
    RCPtr<LLookList> label =
        MakeLookList({MakeLook("label", SolidPart("clear", 0xFF000000u, 8, 8, 0, 0.0f), LabelTextColor)});
    // Same kind of part as the label's but with no text colour; transparentLabel uses it, and the
    // tests expect its box to show the background and to let hits fall through.
    RCPtr<LLookList> clear =
        MakeLookList({MakeLook("clear", SolidPart("clear2", 0xFF000000u, 8, 8, 0, 0.0f))});
    // The extra {2, 2, -2, -2} goes with a 2-pixel frame in the tests: the bar's corner pixel
    // shows the background, a point 1 pixel inside is not hit, and the bar's children are laid out
    // in a width of 396 rather than 400.
    RCPtr<LLookList> bar = MakeLookList({MakeLook("bar", SolidPart("bar", BarColor), 0, {2, 2, -2, -2})});
    RCPtr<LLookList> overlay = MakeLookList({MakeLook("overlay", SolidPart("overlay", OverlayColor))});
    RCPtr<LLookList> list = MakeLookList({MakeLook("list", SolidPart("list", ListColor))});
    RCPtr<LLookList> row = MakeLookList({MakeLook("row", SolidPart("row", RowColor), LabelTextColor)});
    RCPtr<LLookList> corner = MakeLookList({MakeLook("corner", SolidPart("corner", CornerColor))});
    RCPtr<LLookList> tip =
        MakeLookList({MakeLook("tip", SolidPart("tip", TipColor), 0xFF000000u | 0x00000001u)});
    RCPtr<LLookList> led = MakeLookList({MakeLook("led", SolidPart("led", LedColor))});
    RCPtr<LLookList> status = MakeLookList({MakeLook("status", SolidPart("status", StatusColor))});
};

// Created on first call and never deleted, so every skin built in the process shares the same
// look-list objects, and those objects outlive any control that refers to them.
Looks& TheLooks()
{
    static Looks* looks = new Looks();
    return *looks;
}

// Children default to none; the layout callback and the child list are moved into the Spec.
Spec Control(const char* name, const RCPtr<LLookList>& looks, std::function<void(LLayoutDescriptor&)> layout,
             std::vector<Spec> children = {})
{
    Spec spec;
    spec.name = name;
    spec.looks = looks;
    spec.layout = std::move(layout);
    spec.children = std::move(children);
    return spec;
}

// Captures the four numbers by value, so the returned callback stays valid after this call and
// always gives the same fixed offset and size.
std::function<void(LLayoutDescriptor&)> At(double x, double y, double w, double h)
{
    return [=](LLayoutDescriptor& l) { Place(l, x, y, w, h); };
}

} // namespace

// Builds the main screen; the order of children given here is the order CreatesTheTreeFromTheSkin
// expects from a depth-first walk, and where siblings overlap the later one wins the hit, as
// scrollCorner does over row9.
RCPtr<LControlDescriptor> MakeMainSkin()
{
    Looks& k = TheLooks();
    std::vector<Spec> rows;
    // Each row after the first sits directly under the previous one, so row i is at y = 20 × i
    // inside the list and row9 is at y 180; the client size rule makes every row as wide as the
    // 300-pixel list.
    for (int i = 0; i < 10; ++i)
    {
        // For i = 0 this builds "row-1", which is never read because row0 is placed absolutely.
        const std::string previous = "row" + std::to_string(i - 1);
        rows.push_back(Control(("row" + std::to_string(i)).c_str(), k.row,
                               [i, previous](LLayoutDescriptor& l)
                               {
                                   Place(l, 0, 0, 0, 20);
                                   l.m_xSizeMode = LLayoutDescriptor::SizeClient;
                                   l.m_xSizeRel = 1;
                                   if (i > 0)
                                   {
                                       l.m_yPositionMode = LLayoutDescriptor::PositionNamed;
                                       l.m_yPositionToControl = String(previous.c_str());
                                       l.m_yPositionRel = 1;
                                   }
                               }));
    }
    // Pushed after the rows, so it is the list's last child; at (290, 190, 10, 10) it covers the
    // corner of row9, and the tests expect it to be drawn and hit at 310 to 320 by 450 to 460 in
    // window coordinates.
    rows.push_back(Control("scrollCorner", k.corner,
                           [](LLayoutDescriptor& l)
                           {
                               Place(l, 290, 190, 10, 10);
                               l.m_xIsDocked = l.m_yIsDocked = true;
                           }));
    std::vector<Spec> leds;
    // Each LED after the first starts 4 pixels right of the previous one's right edge: led1 is at
    // 4 + 12 + 4 = 20, then steps of 16, so led9 is at x 148, which the layout test checks.
    for (int i = 0; i < 10; ++i)
    {
        const std::string previous = "led" + std::to_string(i - 1);
        leds.push_back(Control(("led" + std::to_string(i)).c_str(), k.led,
                               [i, previous](LLayoutDescriptor& l)
                               {
                                   Place(l, 4, 14, 12, 12);
                                   if (i > 0)
                                   {
                                       l.m_xPositionMode = LLayoutDescriptor::PositionNamed;
                                       l.m_xPositionToControl = String(previous.c_str());
                                       l.m_xPositionRel = 1;
                                   }
                               }));
    }
    Spec deferred = Control("deferredPanel", k.header, At(0, 0, 50, 50));
    // The padded value is still taken as a request to defer: the created tree contains no
    // deferredPanel.
    deferred.params[u"DEFER_CREATE"] = u" TRUE ";
    // The floating tip below is the only control in this skin with clipping to its parent turned
    // off, which is why mainControl and this button each report one unclipped descendant.
    Spec focusable = Control("buttonUpdateFirmware", k.button, At(20, 60, 150, 30),
                             {Control("floatingTip", k.tip,
                                      [](LLayoutDescriptor& l)
                                      {
                                          // The tip spans 120 to 240 by 80 to 104 in the window,
                                          // past the button's right and bottom edges; with
                                          // clipping off and the high z order it is drawn after
                                          // every other control and wins hits over the label
                                          // beneath it.
                                          Place(l, 100, 20, 120, 24);
                                          l.m_clipToParent = false;
                                          l.m_zOrder = 9999;
                                      })});
    Spec main = Control(
        "mainControl", k.background, At(0, 0, 640, 480),
        {
            Control("header", k.header,
                    [](LLayoutDescriptor& l)
                    {
                        // With SizeClient, a relative size of 1 and a width of 0, the header takes
                        // the parent's full width: 640, then 800 after a resize.
                        Place(l, 0, 0, 0, 40);
                        l.m_xSizeMode = LLayoutDescriptor::SizeClient;
                        l.m_xSizeRel = 1;
                    },
                    {Control("title", k.label, At(10, 10, 200, 20)), Control("buttonExit", k.button,
                                                                             [](LLayoutDescriptor& l)
                                                                             {
                                                                                 // Anchored by its right edge to the parent's right
                                                                                 // edge: x = 640 × 1 − 10 − 80 × 1 = 550, and 710 at
                                                                                 // a width of 800.
                                                                                 Place(l, -10, 5, 80, 30);
                                                                                 l.m_xPlacementAnchor = 1;
                                                                                 l.m_xPositionRel = 1;
                                                                             })}),
            focusable,
            Control("buttonReinitialize", k.button,
                    [](LLayoutDescriptor& l)
                    {
                        // Placed 10 pixels after buttonUpdateFirmware's right edge: 20 + 150 + 10
                        // = 180. Though hidden, it still fixes the place of buttonScanForDevice,
                        // which the tests expect at 180 + 120 + 10 = 310.
                        Place(l, 10, 60, 120, 30);
                        l.m_xPositionMode = LLayoutDescriptor::PositionNamed;
                        l.m_xPositionToControl = u"buttonUpdateFirmware";
                        l.m_xPositionRel = 1;
                        l.m_isVisible = false;
                    }),
            Control("buttonScanForDevice", k.button,
                    [](LLayoutDescriptor& l)
                    {
                        Place(l, 10, 60, 120, 30);
                        l.m_xPositionMode = LLayoutDescriptor::PositionNamed;
                        l.m_xPositionToControl = u"buttonReinitialize";
                        l.m_xPositionRel = 1;
                    }),
            Control("labelDeviceInformation", k.label,
                    [](LLayoutDescriptor& l)
                    {
                        // The width comes from the client rule with a −20 offset: the tests expect
                        // 600 at a window width of 640 and 760 at 800, a 20-pixel margin on each
                        // side; text that does not fit wraps.
                        Place(l, 20, 100, -20, 40);
                        l.m_xSizeMode = LLayoutDescriptor::SizeClient;
                        l.m_xSizeRel = 1;
                        l.m_textOverflowXType = LLayoutDescriptor::OverflowWrap;
                    }),
            Control("labelExpand", k.label,
                    [](LLayoutDescriptor& l)
                    {
                        // Starts 10 wide, but with expanding overflow it grows to fit its text:
                        // the tests expect a width of 85.
                        Place(l, 20, 150, 10, 20);
                        l.m_textOverflowXType = LLayoutDescriptor::OverflowExpand;
                    }),
            Control("labelMax", k.label,
                    [](LLayoutDescriptor& l)
                    {
                        // The client rule alone would give 620, but the maximum caps it at 300 at
                        // either window width.
                        Place(l, 20, 180, 0, 20);
                        l.m_xSizeMode = LLayoutDescriptor::SizeClient;
                        l.m_xSizeRel = 1;
                        l.m_xMaxSizeAbs = 300;
                    }),
            Control("progressBar", k.bar, At(20, 220, 400, 24),
                    {Control("activeOverlay", k.overlay, At(0, 0, 198, 20)),
                     Control("percentCompleteLabel", k.label,
                             [](LLayoutDescriptor& l)
                             {
                                 // Centred in the bar's inner width: x = 396 × 0.5 − 40 × 0.5 =
                                 // 178, which the tests expect at both window widths.
                                 Place(l, 0, 0, 40, 20);
                                 l.m_xPositionRel = 0.5f;
                                 l.m_xPlacementAnchor = 0.5f;
                             }),
                     Control("percentSymbolLabel", k.label,
                             [](LLayoutDescriptor& l)
                             {
                                 Place(l, 0, 0, 12, 20);
                                 // Follows percentCompleteLabel's right edge: 178 + 40 = 218.
                                 l.m_xPositionMode = LLayoutDescriptor::PositionNamed;
                                 l.m_xPositionToControl = u"percentCompleteLabel";
                                 l.m_xPositionRel = 1;
                             }),
                     Control("timeRemainingLabel", k.label,
                             [](LLayoutDescriptor& l)
                             {
                                 Place(l, 300, 0, 90, 20);
                                 // Hidden, like buttonReinitialize, yet still created: it appears
                                 // in the tree the tests walk.
                                 l.m_isVisible = false;
                             })}),
            Control("listPanel", k.list, At(20, 260, 300, 200), rows),
            Control("statusRow", k.status, At(340, 260, 280, 40), leds),
            Control("transparentLabel", k.clear, At(400, 150, 100, 20)),
            deferred,
        });
    return Build(main);
}

// Keeps mainControl, header, buttonExit, progressBar and activeOverlay under the same names with
// new looks and places, and adds footer; the switch test expects the kept controls to be the same
// objects and footer not to be created.
RCPtr<LControlDescriptor> MakeSecondSkin()
{
    Looks& k = TheLooks();
    Spec main = Control("mainControl", k.header, At(0, 0, 640, 480),
                        {
                            Control("header", k.background,
                                    [](LLayoutDescriptor& l)
                                    {
                                        Place(l, 0, 0, 0, 60);
                                        l.m_xSizeMode = LLayoutDescriptor::SizeClient;
                                        l.m_xSizeRel = 1;
                                    },
                                    {Control("buttonExit", k.button, At(10, 10, 60, 30))}),
                            Control("progressBar", k.bar, At(20, 100, 200, 24),
                                    {Control("activeOverlay", k.overlay, At(0, 0, 50, 20))}),
                            Control("footer", k.status, At(0, 440, 640, 40)),
                        });
    return Build(main);
}

void RegisterTestClasses(TestServices& services)
{
    // Skin controls are created through this class name, and the string keys below use it as their
    // prefix.
    services.Register("Test.Control", &CreateControlOfClass<TestControl>);
}

void SetTestStrings(TestServices& services)
{
    // Keyed with a different prefix from the others; the tests expect this text as mainControl's
    // text and as the window's title.
    services.SetString("Tidewell|mainControl", u"LABEL", u"Tidewell Updater");
    services.SetString("Test.Control|title", u"LABEL", u"Tidewell");
    services.SetString("Test.Control|buttonExit", u"LABEL", u"EXIT");
    services.SetString("Test.Control|buttonUpdateFirmware", u"LABEL", u"UPDATE FIRMWARE");
    services.SetString("Test.Control|buttonScanForDevice", u"LABEL", u"SCAN");
    services.SetString("Test.Control|labelDeviceInformation", u"LABEL",
                       u"No device found. Connect the controller with its USB cable and switch it on.");
    services.SetString("Test.Control|labelExpand", u"LABEL", u"Version 1.2.3");
    services.SetString("Test.Control|labelMax", u"LABEL", u"Maximum");
    services.SetString("Test.Control|percentCompleteLabel", u"LABEL", u"50");
    services.SetString("Test.Control|percentSymbolLabel", u"LABEL", u"%");
    services.SetString("Test.Control|floatingTip", u"LABEL", u"Tip");
    for (int i = 0; i < 10; ++i)
    {
        // Building the digit as u'0' + i works only while i stays below 10, as it does for the ten
        // rows.
        const std::u16string text = u"Row " + std::u16string(1, char16_t(u'0' + i));
        services.SetString("Test.Control|row" + std::to_string(i), u"LABEL", text.c_str());
    }
}

} // namespace ControlTest
