#pragma once

#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/ControlBase/Skin/LookDescriptor.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/RootWindow/WindowOSServices.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/RecordingRenderer.h"
#include "VXFramework/Renderer/RenderHost.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The control base's test harness: a fake native window under the real root window, control
// services with a class registry and string tables, the recording renderer as the application's
// renderer, descriptor builders and checks of the tree's invariants.
namespace ControlTest
{

using namespace VX;

std::string Utf8(const String& text);

// A native window that records what the root window asks of it.
class FakeOSWindow : public IWindowOSServices
{
public:
    bool IsActive() override { return active; }
    bool HasFocus() override { return focused; }
    void SetFocus() override { focused = true; }
    RectT<int32_t> GetClientRect() override { return {0, 0, size.x, size.y}; }
    PointT<int32_t> ClientToScreen(const PointT<int32_t>& p) override
    {
        return {p.x + origin.x, p.y + origin.y};
    }
    PointT<int32_t> ScreenToClient(const PointT<int32_t>& p) override
    {
        return {p.x - origin.x, p.y - origin.y};
    }
    void SetClientRect(const RectT<int32_t>& rect) override
    {
        clientRects.push_back(rect);
        origin = {rect.x, rect.y};
        size = {rect.width, rect.height};
    }
    void SetTitle(const String& title) override { titles.push_back(Utf8(title)); }
    void InvalidateRect(const RectT<int32_t>& rect) override { invalidated.push_back(rect); }
    void InvalidateAll() override { ++invalidateAllCount; }
    VXRESULT Redraw() override
    {
        ++redrawCount;
        return S_OK;
    }
    int32_t GetMouseButtons() override { return buttons; }
    PointT<int32_t> GetCursorPos() override { return cursor; }
    bool IsModal() override { return modal; }
    intptr_t SetCursor(intptr_t c) override
    {
        const intptr_t old = currentCursor;
        currentCursor = c;
        return old;
    }
    void SetTextInputFocus(bool on, intptr_t) override { textInput.push_back(on); }

    bool active = true;
    bool focused = true;
    bool modal = false;
    PointT<int32_t> size{640, 480};
    PointT<int32_t> origin{100, 50};
    int32_t buttons = 0;
    PointT<int32_t> cursor{0, 0};
    intptr_t currentCursor = 0;
    // Each text-input call the window got, in order.
    std::vector<bool> textInput;
    int32_t invalidateAllCount = 0;
    int32_t redrawCount = 0;
    std::vector<RectT<int32_t>> clientRects;
    std::vector<std::string> titles;
    std::vector<RectT<int32_t>> invalidated;
};

// Services with a class registry, string tables by id and named top-level descriptors; installed
// (with the recording renderer as the application's renderer) for the object's lifetime.
class TestServices : public LControlServices, public IRenderHost
{
public:
    TestServices();
    ~TestServices() override;

    RCPtr<LRenderer> GetRenderer() override { return renderer; }
    uint32_t GetMilliseconds() override { return milliseconds; }
    // The same fake clock in seconds.
    double GetTime() override { return milliseconds / 1000.0; }
    // A cursor id of its own for each name, given in the order names are first asked for.
    intptr_t GetCursor(const String& name) override
    {
        const std::string text = Utf8(name);
        auto it = std::find(cursorNames.begin(), cursorNames.end(), text);
        if (it == cursorNames.end())
            it = cursorNames.insert(cursorNames.end(), text);
        return 1000 + (it - cursorNames.begin());
    }
    // The name of a cursor id GetCursor gave; empty for any other.
    std::string CursorName(intptr_t cursor) const
    {
        const intptr_t index = cursor - 1000;
        return index >= 0 && index < static_cast<intptr_t>(cursorNames.size()) ? cursorNames[index]
                                                                               : std::string();
    }
    RectT<int32_t> GetWorkArea() override { return workArea; }
    PointT<int32_t> GetCursorPos() override { return cursor; }
    RCPtr<LStringTable> GetControlStringTable(const LControl* parent, const String& name) override;
    RCPtr<LControl> CreateControl(const RCPtr<LControlDescriptor>& descriptor, LControl* parent) override;
    RCPtr<LControl> CreateNamedControl(const String& name, LRootWindow* window) override;

    void Register(const char* className, ControlCreateFunction create) { classes[className] = create; }
    // Sets one string of the table "id".
    void SetString(const std::string& table, const char16_t* id, const char16_t* text);

    RCPtr<LRecordingRenderer> renderer{new LRecordingRenderer()};
    uint32_t milliseconds = 1000;
    RectT<int32_t> workArea{0, 0, 1920, 1080};
    PointT<int32_t> cursor{0, 0};
    std::string applicationName = "Tidewell";
    std::map<std::string, ControlCreateFunction> classes;
    std::map<std::string, RCPtr<LStringTable>> tables;
    std::vector<RCPtr<LControlDescriptor>> topLevel;
    std::vector<std::string> cursorNames;
};

// A control class of the tests: counts its layouts and its removals.
class TestControl : public LControl
{
public:
    TestControl(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    VXRESULT UpdateLayout() override
    {
        ++layoutCount;
        return LControl::UpdateLayout();
    }
    int32_t layoutCount = 0;
};

// Descriptor builders.
RCPtr<LVisualPartDescriptor> SolidPart(const char* name, uint32_t argb, int32_t width = 8, int32_t height = 8,
                                       int32_t resizeType = 0, float alphaModifier = 1.0f);
// A look whose client part fills it (offsets left, top, right, bottom), with text placed in the
// whole look when a text colour is given (alpha 0: no text).
RCPtr<LLookDescriptor> MakeLook(const char* name, const RCPtr<LVisualPartDescriptor>& client,
                                uint32_t textArgb = 0, const int32_t (&offsets)[4] = {0, 0, 0, 0});
RCPtr<LLookList> MakeLookList(std::initializer_list<RCPtr<LLookDescriptor>> looks);

// One control of a test skin: class, name, layout changes, looks, children.
struct Spec
{
    std::string className = "Test.Control";
    std::string name;
    std::function<void(LLayoutDescriptor&)> layout;
    RCPtr<LLookList> looks;
    std::vector<Spec> children;
    std::map<std::u16string, std::u16string> params;
};
RCPtr<LControlDescriptor> Build(const Spec& spec, LControlDescriptor* parent = nullptr);

// Layout shorthands.
void Place(LLayoutDescriptor& layout, double x, double y, double width, double height);

// A window on the fake native window, drawn into the recording renderer.
struct Window
{
    explicit Window(TestServices& services);
    ~Window();

    // Takes the dirty region and paints it; the recorded calls of that paint.
    std::vector<LRecordingRenderer::Call> PaintDirty();
    std::vector<LRecordingRenderer::Call> PaintRegion(const RectRegion& region);

    TestServices& services;
    FakeOSWindow os;
    RCPtr<LRootWindow> root;
    RCPtr<LRenderContextInfo> context;
};

// The drawing calls as text, one a line: name, arguments, origin and clip.
std::string Describe(const std::vector<LRecordingRenderer::Call>& calls);

// Every invariant of the tree below the control; empty when all hold.
std::string CheckInvariants(LControl* top);

std::string RectText(const RectT<double>& rect);

} // namespace ControlTest
