#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "Support/X11CursorSignature.h"
#include "X11TestSupport.h"
#include "VXFramework/Application/CursorName.h"
#include "VXFramework/Platform/DisplayServices.h"
#include "VXFramework/Platform/NativeWindow.h"
#include "VXFramework/Platform/PngDecoder.h"
#include "VXFramework/Platform/KeyModifiers.h"
#include "VXFramework/Platform/VirtualKeys.h"

namespace VX
{
namespace
{

using Platform::WindowEvent;
using Type = WindowEvent::Type;

class RecordingSink : public Platform::IWindowEventSink
{
public:
    void OnWindowEvent(const WindowEvent& event) override { events.push_back(event); }
    bool Has(const std::function<bool(const WindowEvent&)>& match) const
    {
        for (const WindowEvent& e : events)
        {
            if (match(e))
                return true;
        }
        return false;
    }
    std::vector<WindowEvent> events;
};

constexpr int Width = 160;
constexpr int Height = 120;

std::unique_ptr<Platform::INativeWindow> OpenWindow(RecordingSink& sink)
{
    Platform::NativeWindowOptions options;
    options.title = "Flashwright test \xe2\x9c\x93";
    options.x = 100;
    options.y = 80;
    options.width = Width;
    options.height = Height;
    options.resizable = false;
    options.visible = true;
    auto window = Platform::CreateNativeWindow(options);
    if (window)
    {
        window->SetEventSink(&sink);
        ::VX::Test::PumpUntil(
            [&] { return sink.Has([](const WindowEvent& e) { return e.type == Type::Exposed; }); });
    }
    return window;
}

// An open window with the pointer resting at (50, 40) in it, the keyboard focus and text input on;
// the sink records what comes after. Null (with the failure said) when any of that cannot be had.
std::unique_ptr<Platform::INativeWindow> OpenWindowUnderThePointer(RecordingSink& sink)
{
    auto window = OpenWindow(sink);
    if (!window)
    {
        ADD_FAILURE() << "no window";
        return nullptr;
    }
    int32_t ox = 0, oy = 0;
    window->GetClientOrigin(ox, oy);
    if (::VX::Test::XvfbServer::Run(
            {"xdotool", "mousemove", "--sync", std::to_string(ox + 50), std::to_string(oy + 40)}) != 0)
    {
        ADD_FAILURE() << "the pointer could not be moved into the window";
        return nullptr;
    }
    window->SetInputFocus();
    if (!::VX::Test::PumpUntil([&] { return window->HasInputFocus(); }))
    {
        ADD_FAILURE() << "the window did not take the keyboard focus";
        return nullptr;
    }
    window->SetTextInput(true);
    sink.events.clear();
    return window;
}

TEST(NativeWindowX11, ShowsWhatIsPresented)
{
    VX_REQUIRE_X11();
    RecordingSink sink;
    auto window = OpenWindow(sink);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->IsVisible());
    int32_t w = 0, h = 0;
    window->GetClientSize(w, h);
    EXPECT_EQ(w, Width);
    EXPECT_EQ(h, Height);

    std::vector<uint32_t> picture(size_t(Width) * Height, 0xFF2080C0);
    for (int y = 20; y < 50; ++y)
    {
        for (int x = 20; x < 60; ++x)
            picture[size_t(y) * Width + size_t(x)] = 0xFFE04010;
    }
    ASSERT_TRUE(window->Present(picture.data(), Width, Width, Height, nullptr, 0));
    // Only the rectangle given is copied: a second picture changes nothing outside it.
    std::vector<uint32_t> second(size_t(Width) * Height, 0xFF00FF00);
    const Platform::PresentRect rect{100, 70, 30, 20};
    ASSERT_TRUE(window->Present(second.data(), Width, Width, Height, &rect, 1));

    const unsigned long xid = window->GetX11WindowId();
    ASSERT_NE(xid, 0u);
    std::vector<uint32_t> seen;
    ASSERT_TRUE(::VX::Test::PumpUntil(
        [&]
        {
            seen = ::VX::Test::ReadPixels(xid, 0, 0, Width, Height);
            return seen.size() == picture.size() && seen[size_t(75) * Width + 110] == 0x00FF00;
        }));
    EXPECT_EQ(seen[size_t(5) * Width + 5], 0x2080C0u);
    EXPECT_EQ(seen[size_t(30) * Width + 30], 0xE04010u);
    EXPECT_EQ(seen[size_t(69) * Width + 110], 0x2080C0u);
    EXPECT_EQ(seen[size_t(75) * Width + 99], 0x2080C0u);
    ::VX::Test::Screenshot("native_window", seen, Width, Height);
}

// A window the renderer presents pixels into needs no OpenGL: left to itself, SDL tries a GL
// context behind the window's pixels, which loads the GL driver (on Mesa's software driver tens of
// megabytes and a good part of the start-up time).
TEST(NativeWindowX11, PresentsWithoutLoadingAGLDriver)
{
    VX_REQUIRE_X11();
    RecordingSink sink;
    auto window = OpenWindow(sink);
    ASSERT_TRUE(window);
    std::vector<uint32_t> picture(size_t(Width) * Height, 0xFF2080C0);
    ASSERT_TRUE(window->Present(picture.data(), Width, Width, Height, nullptr, 0));
    const unsigned long xid = window->GetX11WindowId();
    ASSERT_TRUE(::VX::Test::PumpUntil(
        [&]
        {
            const std::vector<uint32_t> seen = ::VX::Test::ReadPixels(xid, 0, 0, Width, Height);
            return !seen.empty() && seen[size_t(5) * Width + 5] == 0x2080C0u;
        }));
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
    {
        EXPECT_EQ(line.find("_dri.so"), std::string::npos) << line;
        EXPECT_EQ(line.find("libLLVM"), std::string::npos) << line;
    }
}

TEST(NativeWindowX11, ReceivesRealKeysAndClicks)
{
    VX_REQUIRE_X11("xdotool");
    RecordingSink sink;
    auto window = OpenWindowUnderThePointer(sink);
    ASSERT_TRUE(window);

    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "click", "1"}), 0);
    EXPECT_TRUE(::VX::Test::PumpUntil(
        [&] {
            return sink.Has([](const WindowEvent& e) { return e.type == Type::ButtonUp && e.button == 1; });
        }));
    EXPECT_TRUE(sink.Has(
        [](const WindowEvent& e)
        { return e.type == Type::ButtonDown && e.button == 1 && e.clicks == 1 && e.x == 50 && e.y == 40; }));

    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "key", "a", "ctrl+z", "KP_Enter"}), 0);
    EXPECT_TRUE(::VX::Test::PumpUntil(
        [&]
        {
            return sink.Has([](const WindowEvent& e)
                            { return e.type == Type::KeyUp && e.virtualKey == VirtualKey::Return; });
        }));
    EXPECT_TRUE(sink.Has(
        [](const WindowEvent& e)
        { return e.type == Type::KeyDown && e.virtualKey == 'A' && e.modifiers == 0 && e.repeat == 0; }));
    EXPECT_TRUE(
        sink.Has([](const WindowEvent& e) { return e.type == Type::Character && e.character == u'a'; }));
    EXPECT_TRUE(sink.Has(
        [](const WindowEvent& e)
        { return e.type == Type::KeyDown && e.virtualKey == 'Z' && (e.modifiers & KeyModifiers::Ctrl); }));
    // Ctrl+Z gives the control character 26, and no plain "z" text.
    EXPECT_TRUE(
        sink.Has([](const WindowEvent& e) { return e.type == Type::Character && e.character == 26; }));
    EXPECT_FALSE(
        sink.Has([](const WindowEvent& e) { return e.type == Type::Character && e.character == u'z'; }));
    EXPECT_TRUE(
        sink.Has([](const WindowEvent& e) { return e.type == Type::Character && e.character == 13; }));
}

// A busy program reads the focus its window took and the user's click on it together: the click is
// taken all the same (the window answers the first click).
TEST(NativeWindowX11, AClickReadTogetherWithTheFocusIsTaken)
{
    VX_REQUIRE_X11("xdotool");
    RecordingSink sink;
    auto window = OpenWindowUnderThePointer(sink);
    ASSERT_TRUE(window);
    // The focus away first, so that taking it again brings a focus event.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    ASSERT_TRUE(::VX::Test::PumpUntil([&] { return !window->HasInputFocus(); }));
    sink.events.clear();

    // Nothing is read between the two.
    window->SetInputFocus();
    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "click", "1"}), 0);
    EXPECT_TRUE(::VX::Test::PumpUntil(
        [&] {
            return sink.Has([](const WindowEvent& e) { return e.type == Type::ButtonUp && e.button == 1; });
        }));
    EXPECT_TRUE(sink.Has([](const WindowEvent& e) { return e.type == Type::ButtonDown && e.button == 1; }))
        << "the press was dropped";
}

// A Shift+click read late (a busy program) still carries its Shift: the modifiers are those of the
// moment of the click, not those once the Shift is let go, which the window system has read meanwhile.
TEST(NativeWindowX11, AShiftClickReadLateKeepsItsShift)
{
    VX_REQUIRE_X11("xdotool");
    RecordingSink sink;
    auto window = OpenWindowUnderThePointer(sink);
    ASSERT_TRUE(window);
    sink.events.clear();
    // Nothing is read until the Shift is up again.
    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "keydown", "shift", "click", "1", "keyup", "shift"}),
              0);
    EXPECT_TRUE(::VX::Test::PumpUntil(
        [&] {
            return sink.Has([](const WindowEvent& e) { return e.type == Type::ButtonUp && e.button == 1; });
        }));
    EXPECT_TRUE(sink.Has(
        [](const WindowEvent& e)
        { return e.type == Type::ButtonDown && e.button == 1 && (e.modifiers & KeyModifiers::Shift); }))
        << "the press lost its Shift";
}

// While a modal dialog of another program or a message box is open, keys and clicks on the window
// are dropped: those taken while it is open, and those still queued when it closes. What comes
// after it arrives as usual.
TEST(NativeWindowX11, InputBehindAModalDialogIsDropped)
{
    VX_REQUIRE_X11("xdotool");
    RecordingSink sink;
    auto window = OpenWindowUnderThePointer(sink);
    ASSERT_TRUE(window);
    {
        const Platform::ModalDialogScope dialog;
        EXPECT_TRUE(Platform::IsModalDialogOpen());
        // Taken from the window system while the dialog is open.
        ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "key", "a", "click", "1"}), 0);
        int passes = 0;
        ::VX::Test::PumpUntil([&] { return ++passes > 20; });
        // Still queued when it closes.
        ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "key", "c", "click", "3"}), 0);
    }
    EXPECT_FALSE(Platform::IsModalDialogOpen());
    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "key", "b"}), 0);
    EXPECT_TRUE(::VX::Test::PumpUntil(
        [&] {
            return sink.Has([](const WindowEvent& e)
                            { return e.type == Type::KeyUp && e.virtualKey == 'B'; });
        }));
    for (const WindowEvent& e : sink.events)
    {
        EXPECT_FALSE(e.type == Type::KeyDown && e.virtualKey != 'B') << "key " << e.virtualKey;
        EXPECT_FALSE(e.type == Type::Character && e.character != u'b') << "character " << int(e.character);
        EXPECT_FALSE(e.type == Type::ButtonDown || e.type == Type::ButtonUp) << "button " << e.button;
    }
}

// Gives keysyms keys of their own for the server's life, so that xdotool types them with that key
// instead of remapping a spare key only while it presses it (the window reads the mapping later).
bool MapKeysyms(const std::vector<KeySym>& keysyms)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(display, &low, &high);
    KeySym* map = XGetKeyboardMapping(display, static_cast<unsigned char>(low), high - low + 1, &perCode);
    size_t next = 0;
    for (int code = high; code >= low && next < keysyms.size(); --code)
    {
        bool unused = true;
        for (int i = 0; i < perCode; ++i)
            unused = unused && map[(code - low) * perCode + i] == NoSymbol;
        if (!unused)
            continue;
        std::vector<KeySym> syms(size_t(perCode), keysyms[next++]);
        XChangeKeyboardMapping(display, code, perCode, syms.data(), 1);
    }
    XFree(map);
    XSync(display, False);
    XCloseDisplay(display);
    return next == keysyms.size();
}

// Typed text comes only while the window wants it (a text entry has the focus); keys always do.
// Characters beyond U+FFFF arrive whole.
TEST(NativeWindowX11, TextInputOnlyWhileWantedAndCharactersWhole)
{
    VX_REQUIRE_X11("xdotool");
    RecordingSink sink;
    auto window = OpenWindow(sink);
    ASSERT_TRUE(window);
    window->SetInputFocus();
    ASSERT_TRUE(::VX::Test::PumpUntil([&] { return window->HasInputFocus(); }));
    EXPECT_FALSE(window->WantsTextInput());
    const auto keyUp = [&](int32_t vk)
    {
        return ::VX::Test::PumpUntil(
            [&] {
                return sink.Has([&](const WindowEvent& e)
                                { return e.type == Type::KeyUp && e.virtualKey == vk; });
            });
    };
    const auto typed = [&](char16_t c, char16_t trail)
    {
        return sink.Has(
            [&](const WindowEvent& e)
            { return e.type == Type::Character && e.character == c && e.trailSurrogate == trail; });
    };
    sink.events.clear();
    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "key", "a", "Escape"}), 0);
    ASSERT_TRUE(keyUp(VirtualKey::Escape));
    EXPECT_TRUE(
        sink.Has([](const WindowEvent& e) { return e.type == Type::KeyDown && e.virtualKey == 'A'; }));
    EXPECT_FALSE(typed(u'a', 0)) << "no text without a text entry";
    EXPECT_TRUE(typed(0x1B, 0)) << "control characters come from the keys";

    window->SetTextInput(true);
    EXPECT_TRUE(window->WantsTextInput());
    ASSERT_TRUE(MapKeysyms({0xE9, 0x0101F600})); // e-acute, U+1F600
    sink.events.clear();
    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "key", "Escape"}), 0);
    ASSERT_TRUE(keyUp(VirtualKey::Escape)) << "the new mapping is read";
    sink.events.clear();
    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "type", "a\xc3\xa9\xf0\x9f\x98\x80"}), 0);
    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "key", "Escape"}), 0);
    ASSERT_TRUE(keyUp(VirtualKey::Escape));
    EXPECT_TRUE(typed(u'a', 0));
    EXPECT_TRUE(typed(0xE9, 0));
    EXPECT_TRUE(typed(0xD83D, 0xDE00)) << "the emoji as one event with both units";
    EXPECT_FALSE(typed(0xDE00, 0));

    window->SetTextInput(false);
    sink.events.clear();
    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "key", "b", "Escape"}), 0);
    ASSERT_TRUE(keyUp(VirtualKey::Escape));
    EXPECT_FALSE(typed(u'b', 0));
}

using VX::Test::CursorSignature;

// Puts the pointer inside the window, where its cursor shows.
bool MovePointerInto(Platform::INativeWindow& window)
{
    int32_t ox = 0, oy = 0;
    window.GetClientOrigin(ox, oy);
    return ::VX::Test::XvfbServer::Run(
               {"xdotool", "mousemove", "--sync", std::to_string(ox + 10), std::to_string(oy + 10)}) == 0;
}

// A cursor made from a picture shows that picture with its hot spot; a bad hot spot or picture
// makes none.
TEST(NativeWindowX11, ShowsACursorMadeFromAPicture)
{
    VX_REQUIRE_X11("xdotool");
    RecordingSink sink;
    auto window = OpenWindow(sink);
    ASSERT_TRUE(window);
    Platform::IDisplayServices* services = Platform::GetDisplayServices();
    ASSERT_TRUE(services);
    ASSERT_TRUE(MovePointerInto(*window));
    Platform::PixelImage image;
    image.width = 32;
    image.height = 32;
    image.pixels.assign(32 * 32, 0);
    for (int i = 0; i < 32; ++i)
        image.pixels[size_t(i) * 32 + 16] = 0xFF000000; // a black line down the middle
    EXPECT_FALSE(services->CreateImageCursor(image, 32, 8)) << "hot spot outside the picture";
    EXPECT_FALSE(services->CreateImageCursor(Platform::PixelImage(), 0, 0));
    const Platform::CursorHandle cursor = services->CreateImageCursor(image, 16, 8);
    ASSERT_TRUE(cursor);
    services->SetCursor(cursor);
    EXPECT_TRUE(::VX::Test::PumpUntil([&] { return CursorSignature().rfind("32x32@16,8#", 0) == 0; }))
        << CursorSignature();
    services->SetCursor(services->GetSystemCursor(Platform::SystemCursor::Arrow));
}

TEST(NativeWindowX11, ShowsCursorsByName)
{
    VX_REQUIRE_X11("xdotool");
    RecordingSink sink;
    auto window = OpenWindow(sink);
    ASSERT_TRUE(window);
    Platform::IDisplayServices* services = Platform::GetDisplayServices();
    ASSERT_TRUE(services);
    ASSERT_TRUE(MovePointerInto(*window));

    std::map<std::string, std::string> seen;
    for (const auto* name : {&CursorName::Arrow, &CursorName::IBeam, &CursorName::Wait, &CursorName::Cross,
                             &CursorName::Hand, &CursorName::SizeWE, &CursorName::SizeNS})
    {
        const Platform::CursorHandle cursor = services->GetSystemCursor(SystemCursorFromName(*name));
        ASSERT_TRUE(cursor);
        services->SetCursor(cursor);
        EXPECT_EQ(services->GetCurrentCursor(), cursor);
        // Setting the same cursor again changes nothing and answers that cursor.
        EXPECT_EQ(services->SetCursor(cursor), cursor);
        std::string signature;
        ::VX::Test::PumpUntil(
            [&]
            {
                signature = CursorSignature();
                for (const auto& [other, otherSignature] : seen)
                {
                    if (otherSignature == signature)
                        return false; // not shown yet
                }
                return !signature.empty();
            });
        seen[name->ToUTF8().GetData()] = signature;
    }
    std::set<std::string> distinct;
    for (const auto& [name, signature] : seen)
        distinct.insert(signature);
    EXPECT_EQ(distinct.size(), seen.size());
    // Back to the arrow: the arrow's picture again.
    services->SetCursor(services->GetSystemCursor(Platform::SystemCursor::Arrow));
    EXPECT_TRUE(::VX::Test::PumpUntil([&] { return CursorSignature() == seen["UI_CURSOR_ARROW"]; }));
    // The framework's names without a system cursor of their own show the arrow.
    EXPECT_EQ(services->GetSystemCursor(SystemCursorFromName(CursorName::Mag)),
              services->GetSystemCursor(Platform::SystemCursor::Arrow));
}

// The window's _NET_WM_ICON: width, height, then the ARGB pixels, read through a connection of
// the test's own.
std::vector<unsigned long> ReadIconProperty(unsigned long xid)
{
    std::vector<unsigned long> values;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return values;
    const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, xid, property, 0, 1 << 16, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32)
    {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return values;
}

// Another client destroying the window must not end the program (Xlib's own error handler
// exits on the errors that follow): the window is asked to close instead, and drawing into it
// afterwards is harmless.
TEST(NativeWindowX11, AWindowDestroyedByAnotherClientIsAskedToClose)
{
    VX_REQUIRE_X11();
    RecordingSink sink;
    auto window = OpenWindow(sink);
    ASSERT_TRUE(window);
    const unsigned long x11 = window->GetX11WindowId();
    ASSERT_NE(x11, 0u);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    XDestroyWindow(other, x11);
    XSync(other, False);
    XCloseDisplay(other);
    ASSERT_TRUE(::VX::Test::PumpUntil(
        [&]
        {
            return sink.Has([&](const WindowEvent& e)
                            { return e.type == Type::CloseRequest && e.windowId == window->GetId(); });
        }));
    window->SetTitle("gone");
    window->Show(Platform::ShowCommand::Hide);
    int passes = 0;
    ::VX::Test::PumpUntil([&] { return ++passes > 20; });
    window.reset();
    passes = 0;
    ::VX::Test::PumpUntil([&] { return ++passes > 20; });
}

// The frame's boxes reach the window manager as Motif hints, read back from the X server once the
// window shows: what the user may do with the window (functions) and which boxes its frame has
// (decorations).
TEST(NativeWindowX11, FrameBoxesBecomeWindowManagerHints)
{
    VX_REQUIRE_X11();
    // Functions: resize 2, move 4, minimise 8, maximise 16, close 32. Decorations: border 2,
    // resize handles 4, title 8, window menu 16, minimise 32, maximise 64.
    struct Case
    {
        const char* what;
        bool resizable, systemMenu, minimizeBox, maximizeBox;
        unsigned long functions, decorations;
    } cases[] = {
        {"a main window that may grow", true, true, true, true, 2 | 4 | 8 | 16 | 32,
         2 | 4 | 8 | 16 | 32 | 64},
        {"a main window with a maximum size", true, true, true, false, 2 | 4 | 8 | 32, 2 | 4 | 8 | 16 | 32},
        {"a fixed window asking for a maximise box", false, true, true, true, 4 | 8 | 32, 2 | 8 | 16 | 32},
        {"a window without boxes", false, false, false, false, 4, 2 | 8},
    };
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const Atom hintsAtom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    for (const Case& c : cases)
    {
        Platform::NativeWindowOptions options;
        options.title = c.what;
        options.width = Width;
        options.height = Height;
        options.resizable = c.resizable;
        options.systemMenu = c.systemMenu;
        options.minimizeBox = c.minimizeBox;
        options.maximizeBox = c.maximizeBox;
        options.visible = true;
        RecordingSink sink;
        auto window = Platform::CreateNativeWindow(options);
        ASSERT_TRUE(window) << c.what;
        window->SetEventSink(&sink);
        ASSERT_TRUE(::VX::Test::PumpUntil(
            [&] { return sink.Has([](const WindowEvent& e) { return e.type == Type::Exposed; }); }))
            << c.what;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ASSERT_EQ(XGetWindowProperty(display, window->GetX11WindowId(), hintsAtom, 0, 5, False, hintsAtom,
                                     &type, &format, &count, &after, &data),
                  Success)
            << c.what;
        ASSERT_EQ(format, 32) << c.what;
        ASSERT_EQ(count, 5u) << c.what;
        const auto* hints = reinterpret_cast<const long*>(data);
        EXPECT_EQ(hints[0], 3) << c.what << ": functions and decorations given";
        EXPECT_EQ((unsigned long)hints[1], c.functions) << c.what;
        EXPECT_EQ((unsigned long)hints[2], c.decorations) << c.what;
        XFree(data);
    }
    XCloseDisplay(display);
}

TEST(NativeWindowX11, IsNoDropTargetForOtherPrograms)
{
    VX_REQUIRE_X11();
    RecordingSink sink;
    auto window = OpenWindow(sink);
    ASSERT_TRUE(window);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window->GetX11WindowId(), XInternAtom(display, "XdndAware", False), 0, 1,
                       False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data)
        XFree(data);
    XCloseDisplay(display);
    EXPECT_EQ(type, static_cast<Atom>(None)) << "the window offers itself to drags from other programs";
}

TEST(NativeWindowX11, TakesTheProgramIcon)
{
    VX_REQUIRE_X11();
    std::ifstream file(APP_ICON_PNG, std::ios::binary);
    const std::vector<unsigned char> png((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
    Platform::PixelImage icon;
    ASSERT_TRUE(Platform::DecodePng(png.data(), png.size(), icon));

    RecordingSink sink;
    auto window = OpenWindow(sink);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->SetIcon(Platform::PixelImage())) << "no picture, no icon";
    ASSERT_TRUE(window->SetIcon(icon));
    std::vector<unsigned long> values;
    ASSERT_TRUE(::VX::Test::PumpUntil(
        [&]
        {
            values = ReadIconProperty(window->GetX11WindowId());
            return values.size() >= 2 + 32 * 32;
        }));
    EXPECT_EQ(values[0], 32u);
    EXPECT_EQ(values[1], 32u);
    EXPECT_EQ(values[2 + 16 * 32 + 16] & 0xFFFFFFFFu, 0xFFFFB020u);
    EXPECT_EQ(values[2 + 16 * 32 + 4] & 0xFFFFFFFFu, 0xFF1F4E79u);
}

TEST(NativeWindowX11, DisplayServices)
{
    VX_REQUIRE_X11();
    Platform::IDisplayServices* services = Platform::GetDisplayServices();
    ASSERT_TRUE(services);
    Platform::ScreenRect area;
    ASSERT_TRUE(services->GetWorkArea(area));
    EXPECT_EQ(area.width, 1024);
    EXPECT_EQ(area.height, 768);
    ASSERT_TRUE(services->SetCursorPos(300, 200));
    int32_t x = 0, y = 0;
    EXPECT_TRUE(::VX::Test::PumpUntil([&] { return services->GetCursorPos(x, y) && x == 300 && y == 200; }));
    EXPECT_EQ(services->ShowCursor(false), -1);
    EXPECT_EQ(services->ShowCursor(true), 0);
    bool down = true, toggled = true;
    services->GetKeyState(VirtualKey::LButton, down, toggled);
    EXPECT_FALSE(down);
}

} // namespace
} // namespace VX
