/*
 * Implements the harness declared in the header. TestServices installs itself as the control
 * services and render host for its lifetime, resolves descriptor classes from its registry, and
 * resolves string tables from keys of the form "class|name". Window puts a root window over a
 * FakeOSWindow, and the shared recording renderer captures its paints. Build turns nested Spec
 * values into descriptor trees, and MakeLook and SolidPart produce solid-colour looks for them.
 * Describe and CheckInvariants turn recorded calls and a live tree into text that tests compare,
 * and an empty invariant report means every check held.
 */
#include "ControlTestSupport.h"

#include "VXFramework/ControlBase/Control/DockedPart.h"
#include "VXFramework/Renderer/RenderContextInfo.h"

#include <cstdio>
#include <set>
#include <sstream>

namespace ControlTest
{

// The bytes are copied into a std::string, so the result no longer depends on the temporary that
// ToUTF8 returns.
std::string Utf8(const String& text)
{
    return text.ToUTF8().GetData();
}

// %g prints whole numbers without decimals, so a rect at 10,10 of size 50x20 reads "(10, 10, 50,
// 20)", the form tests compare against; snprintf cuts off anything longer than the buffer.
std::string RectText(const RectT<double>& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", r.x, r.y, r.width, r.height);
    return text;
}

// Registers this object both as the installed control services and as the render host before any
// window or control is made. The destructor removes the two registrations in the reverse order.
TestServices::TestServices()
{
    Install(this);
    SetRenderHost(this);
    RCPtr<LFont> font;
    SetApplicationFont(LFont::GetFont(font, u"DejaVu Sans", 8.25f, 0));
}

TestServices::~TestServices()
{
    SetRenderHost(nullptr);
    Install(nullptr);
}

void TestServices::SetString(const std::string& table, const char16_t* id, const char16_t* text)
{
    // operator[] inserts an empty pointer for a new key, which the check below replaces with a new
    // table, so the first string for a key creates its table.
    RCPtr<LStringTable>& entry = tables[table];
    if (!entry)
        entry = LStringTable::Create();
    entry->SetString(String(id), String(text));
}

RCPtr<LStringTable> TestServices::GetControlStringTable(const LControl* parent, const String& name)
{
    // The key is "<class>|<name>", where class is the parent descriptor's class, or
    // applicationName when there is no parent or it has no descriptor. An unknown key yields an
    // empty pointer and creates no table.
    std::string id = applicationName;
    if (parent && parent->GetDescriptor())
        id = Utf8(parent->GetDescriptor()->GetClass());
    const auto found = tables.find(id + "|" + Utf8(name));
    return found == tables.end() ? RCPtr<LStringTable>() : found->second;
}

RCPtr<LControl> TestServices::CreateControl(const RCPtr<LControlDescriptor>& descriptor, LControl* parent)
{
    // A descriptor without a create function gets the one registered for its class name. That
    // function is stored on the descriptor, so later creations skip the lookup; an unregistered
    // class throws std::runtime_error naming it.
    if (!descriptor->GetCreateFunction())
    {
        const auto found = classes.find(Utf8(descriptor->GetClass()));
        if (found == classes.end())
            throw std::runtime_error("unregistered class " + Utf8(descriptor->GetClass()));
        descriptor->SetCreateFunction(found->second);
    }
    return LControlServices::CreateControl(descriptor, parent);
}

// Only the first top-level descriptor with the name is used, and its layout is forced visible
// before creation. The root window argument is ignored, and no match returns null.
RCPtr<LControl> TestServices::CreateNamedControl(const String& name, LRootWindow*)
{
    for (const RCPtr<LControlDescriptor>& descriptor : topLevel)
        if (descriptor->GetName() == name)
        {
            if (descriptor->GetLayout())
                descriptor->GetLayout()->m_isVisible = true;
            return CreateControl(descriptor, nullptr);
        }
    return nullptr;
}

// A solid-fill colorizer of the given ARGB colour, wrapped in a visual part of the same name;
// size, resize type and alpha pass through unchanged, with an empty image source rect.
RCPtr<LVisualPartDescriptor> SolidPart(const char* name, uint32_t argb, int32_t width, int32_t height,
                                       int32_t resizeType, float alphaModifier)
{
    const RCPtr<LColorizer> colorizer =
        LColorizer::Create(String(name), LColorizer::SolidFill, RGBAColor(argb), RGBAColor(), 0, 0, 0, 0);
    return LVisualPartDescriptor::CreateFromColorizer(String(name), colorizer, width, height, resizeType,
                                                      alphaModifier, ImageSourceRect());
}

RCPtr<LLookDescriptor> MakeLook(const char* name, const RCPtr<LVisualPartDescriptor>& client,
                                uint32_t textArgb, const int32_t (&offsets)[4])
{
    RCPtr<LLookDescriptor> look = LLookDescriptor::Create(String(name));
    // The client part is docked with all four offsets taken from offsets in left, top, right,
    // bottom order; with a null client no client part is set at all.
    DockedPartGeometry geometry;
    geometry.offsetFlags = DockedPartGeometry::AllOffsets;
    geometry.offsetLeft = offsets[0];
    geometry.offsetTop = offsets[1];
    geometry.offsetRight = offsets[2];
    geometry.offsetBottom = offsets[3];
    if (client)
        look->SetClientPart(LDockedPart::Create(client, geometry));
    // Only a textArgb of exactly 0 skips the text. Otherwise the text spans the whole look, inset
    // by 2 on the left and right, and is drawn with a solid part named "<name>.text".
    if (textArgb)
    {
        TextPlacement placement;
        placement.leftRel = 0;
        placement.rightRel = 1;
        placement.topRel = 0;
        placement.bottomRel = 1;
        placement.leftAbs = 2;
        placement.rightAbs = -2;
        look->SetTextPlacement(placement, SolidPart((std::string(name) + ".text").c_str(), textArgb));
    }
    return look;
}

RCPtr<LLookList> MakeLookList(std::initializer_list<RCPtr<LLookDescriptor>> looks)
{
    // The list is sized to the initializer, and element i of the initializer lands at index i.
    RCPtr<LLookList> list = CreateLookList(uint32_t(looks.size()));
    uint32_t i = 0;
    for (const RCPtr<LLookDescriptor>& look : looks)
        list->GetAt(i++) = look;
    return list;
}

RCPtr<LControlDescriptor> Build(const Spec& spec, LControlDescriptor* parent)
{
    // Recursive: each node gets a fresh layout, which spec.layout may edit, and a skin named after
    // the control that inherits its font and holds spec.looks. Children are built with this
    // descriptor as their parent and added in Spec order.
    RCPtr<LControlDescriptor> descriptor =
        LControlDescriptor::Create(String(spec.className.c_str()), String(spec.name.c_str()), parent);
    RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    if (spec.layout)
        spec.layout(*layout);
    descriptor->SetLayout(layout);
    RCPtr<LSkinDescriptor> skin = LSkinDescriptor::Create(String(spec.name.c_str()));
    skin->SetFontInheritsFromParent(true);
    skin->SetLookList(spec.looks);
    descriptor->SetSkin(skin);
    // Parameters are attached only when there are any, so a spec without params leaves the
    // descriptor's create parameters unset.
    if (!spec.params.empty())
    {
        RCPtr<LStringTable> params = LStringTable::Create();
        for (const auto& [id, text] : spec.params)
            params->SetString(String(id.c_str()), String(text.c_str()));
        descriptor->SetCreateParameters(params);
    }
    for (const Spec& child : spec.children)
        descriptor->AddChild(Build(child, descriptor.Get()));
    return descriptor;
}

// Sets only the absolute position and size; every other layout field keeps its value.
void Place(LLayoutDescriptor& layout, double x, double y, double width, double height)
{
    layout.m_xPositionAbs = x;
    layout.m_yPositionAbs = y;
    layout.m_xSizeAbs = width;
    layout.m_ySizeAbs = height;
}

Window::Window(TestServices& s) : services(s)
{
    // The root window gets the shared recording renderer and a pointer to this window's fake
    // native window. The render context covers the fake window's client size, 640x480 by default.
    root = RCPtr<LRootWindow>(new LRootWindow(services.renderer, &os));
    services.renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, os.size.x, os.size.y), nullptr, 0, context);
}

Window::~Window()
{
    // Releases the root window in the destructor body, so it goes before any member, including the
    // os it points to, is destroyed.
    root = nullptr;
}

std::vector<LRecordingRenderer::Call> Window::PaintRegion(const RectRegion& region)
{
    // The recording is cleared first so the result holds only this paint's calls, which come
    // between RenderStart and RenderFinish on the window's context.
    services.renderer->ClearCalls();
    services.renderer->RenderStart(context);
    root->Paint(region);
    services.renderer->RenderFinish(context);
    return services.renderer->GetCalls();
}

std::vector<LRecordingRenderer::Call> Window::PaintDirty()
{
    RectRegion region;
    // Collects the root window's dirty region into a fresh region and paints exactly that region.
    root->TakeDirtyRegion(region);
    return PaintRegion(region);
}

std::string Describe(const std::vector<LRecordingRenderer::Call>& calls)
{
    std::ostringstream out;
    for (const auto& call : calls)
    {
        // Only what reaches the picture; state changes and measurements are the renderer's business.
        if (call.name.rfind("Draw", 0) != 0 && call.name.rfind("Fill", 0) != 0)
            continue;
        // Each line is the name, the arguments, "@" with the origin printed as a zero-size rect,
        // and then the clip, e.g. "... @(3, 4, 0, 0) clip (0, 0, 10, 10)".
        out << call.name << " " << call.arguments << " @"
            << RectText(RectT<double>(call.origin.x, call.origin.y, 0, 0)) << " clip " << RectText(call.clip)
            << "\n";
    }
    return out.str();
}

namespace
{

// The reference recount, done without any cached values. A child counts when it has a layout with
// clipping to the parent turned off. A child without a layout is not counted, but its subtree is
// still walked.
int32_t CountUnclipped(const LControl* control)
{
    int32_t count = 0;
    const auto& children = control->GetChildren();
    for (int32_t i = 0; i < children.GetCount(); ++i)
    {
        const LControl* child = children.GetAt(i, 0).Get();
        if (child->GetLayout() && !child->GetLayout()->m_clipToParent)
            ++count;
        count += CountUnclipped(child);
    }
    return count;
}

} // namespace

std::string CheckInvariants(LControl* top)
{
    std::ostringstream problems;
    std::vector<RCPtr<LControl>> all;
    top->CollectDescendants(all);
    // The top control is put first so that it is checked like every descendant.
    all.insert(all.begin(), RCPtr<LControl>(top));
    int32_t focused = 0;
    for (const RCPtr<LControl>& control : all)
    {
        const std::string name = Utf8(control->GetName());
        // The count the control stores must equal a fresh recursive recount of its subtree.
        if (control->GetUnclippedDescendantCount() != CountUnclipped(control.Get()))
            problems << name << ": unclipped count " << control->GetUnclippedDescendantCount()
                     << " != " << CountUnclipped(control.Get()) << "\n";
        if (control->HasFocus())
        {
            ++focused;
            // Every ancestor of a focused control, up to the root, must report that it contains
            // the focus.
            for (LControl* a = control->GetParent().Get(); a; a = a->GetParent().Get())
                if (!a->ContainsFocus())
                    problems << Utf8(a->GetName()) << ": ancestor of the focus without containsFocus\n";
        }
        const auto& children = control->GetChildren();
        // Orders 1 and 2 must each list every child once: a set of their entries smaller than the
        // child count means some child appears twice.
        for (int32_t order = 1; order <= 2; ++order)
        {
            std::set<const LControl*> seen;
            for (int32_t i = 0; i < children.GetCount(); ++i)
                seen.insert(children.GetAt(i, order).Get());
            if (int32_t(seen.size()) != children.GetCount())
                problems << name << ": order " << order << " is not a permutation\n";
        }
        // Order 0 is walked to check that each child links back to this control.
        for (int32_t i = 0; i < children.GetCount(); ++i)
            if (children.GetAt(i, 0)->GetParent().Get() != control.Get())
                problems << name << ": child without its parent link\n";
    }
    // Several focused controls are reported once, as a count, after the walk.
    if (focused > 1)
        problems << focused << " controls have the focus\n";
    return problems.str();
}

} // namespace ControlTest
