/*
 * Supplies the helpers the control tests build on. Make, At and NumberedLooks produce control
 * specs, layouts and look lists. Listener logs the notifications it hears as "sender name:id". The
 * fixture registers the core controls plus "Test.Control" and opens a fresh Window over the shared
 * services. Create then turns a spec list into the root panel "top", and input helpers drive the
 * root window. TearDown checks the tree's invariants and that the live control count is back to
 * where SetUp found it.
 */
#include "ControlsFixture.h"

#include "VXFramework/Controls/RegisterControls.h"

namespace ControlsTest
{

uint32_t NumberedLookColor(int32_t index, uint32_t base)
{
    // Colours step by 0x10 per index: index 3 on LookColorBase gives 0xFF100000 + 0x30 =
    // 0xFF100030.
    return base + static_cast<uint32_t>(index) * 0x10u;
}

RCPtr<LLookList> NumberedLooks(int32_t count, bool text, uint32_t base)
{
    RCPtr<LLookList> list = CreateLookList(uint32_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        // The name carries the base in decimal plus the index, so lists built on different bases
        // never share look names. Each fill part is that name plus ".fill".
        const std::string name = "look" + std::to_string(base) + "." + std::to_string(i);
        list->GetAt(uint32_t(i)) =
            MakeLook(name.c_str(), SolidPart((name + ".fill").c_str(), NumberedLookColor(i, base)),
                     text ? 0xFFFFFFFFu : 0);
    }
    return list;
}

std::function<void(LLayoutDescriptor&)> At(double x, double y, double w, double h)
{
    // Captures the four numbers by value; Place runs only when the descriptor is built.
    return [=](LLayoutDescriptor& l) { Place(l, x, y, w, h); };
}

Spec Make(const char* className, const char* name, std::function<void(LLayoutDescriptor&)> layout,
          std::vector<Spec> children, RCPtr<LLookList> looks)
{
    Spec spec;
    spec.className = className;
    spec.name = name;
    spec.layout = std::move(layout);
    spec.children = std::move(children);
    spec.looks = looks;
    return spec;
}

VXRESULT Listener::ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                       const ConstRCPtr<LNotification>& notification)
{
    const auto* control = dynamic_cast<const LControl*>(sender.Get());
    // A sender that is not a control is logged as "?". The log line is added before onReceive
    // runs, so the hook already sees its own event in events.
    events.push_back((control ? Utf8(control->GetName()) : std::string("?")) + ":" +
                     Utf8(String(notification->nid)));
    // Overwritten by every notification, so it holds the last payload only.
    lastData = notification->data;
    if (onReceive)
        onReceive(notification);
    return 0;
}

void Listener::Listen(LControl* control, const char16_t* nid)
{
    Register(control, nid, 0);
}

void ControlsFixture::SetUp()
{
    // The live count is noted before any control exists, so TearDown counts only controls made by
    // this test.
    liveBefore = LControl::GetLiveCount();
    // The callback turns each UTF-16 type name into the UTF-8 key the test services use, and
    // reports S_OK for every one.
    RegisterCoreControls(
        [this](const char16_t* name, ControlCreateFunction create)
        {
            services.Register(Utf8(String(name)).c_str(), create);
            return VXRESULT(S_OK);
        });
    services.Register("Test.Control", &CreateControlOfClass<TestControl>);
    // The window is made after all registrations, over the same services object.
    window = std::make_unique<Window>(services);
}

void ControlsFixture::TearDown()
{
    // The invariant check runs only when Create built a tree.
    if (top)
        EXPECT_EQ(CheckInvariants(top.Get()), "");
    // top is released before the window is reset, and only then is the live count compared.
    top = nullptr;
    window.reset();
    EXPECT_EQ(LControl::GetLiveCount(), liveBefore) << "controls left alive";
}

void ControlsFixture::Create(std::vector<Spec> children)
{
    Spec spec = Make("Framework.Panel", "top", At(0, 0, 640, 480), std::move(children),
                     MakeLookList({MakeLook("panel", SolidPart("panel", PanelColor))}));
    // The root is created by name, "top", from the spec just pushed onto services.topLevel. A
    // failed ASSERT here returns from Create, leaving top empty.
    services.topLevel.push_back(Build(spec));
    ASSERT_EQ(window->root->CreateRootControl(u"top"), S_OK);
    top = window->root->GetRootControl();
    ASSERT_TRUE(top);
}

LControl* ControlsFixture::Find(const char* path) const
{
    LControl* control = top.Get();
    std::string rest = path;
    // Walks one name per slash. "inner/x" is top's child "inner", then that child's child "x". An
    // empty path gives top itself, and a missing name stops the walk with null.
    while (control && !rest.empty())
    {
        const size_t slash = rest.find('/');
        control = control->FindChild(String(rest.substr(0, slash).c_str())).Get();
        // When there is no slash, substr(0, npos) takes the whole rest and the loop ends.
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    }
    return control;
}

void ControlsFixture::Idle()
{
    window->root->ProcessEvents(true);
}

void ControlsFixture::Move(int32_t x, int32_t y)
{
    // The fake cursor is set first, so any cursor query during the move sees the new point.
    window->os.cursor = {x, y};
    window->root->ProcessMouseMove(PointT<int32_t>(x, y), 0, 0);
}

void ControlsFixture::Press(int32_t x, int32_t y)
{
    // Each press first moves to the point, so hover is up to date when the button event arrives.
    // os.buttons is set before dispatch.
    Move(x, y);
    window->os.buttons = 1;
    window->root->ProcessMouseButton(0, 1, 0, PointT<int32_t>(x, y), 0);
}

void ControlsFixture::Release(int32_t x, int32_t y)
{
    Move(x, y);
    window->os.buttons = 0;
    window->root->ProcessMouseButton(1, 1, 0, PointT<int32_t>(x, y), 0);
}

void ControlsFixture::Wheel(int32_t x, int32_t y, int32_t modifiers, int32_t code)
{
    Move(x, y);
    window->root->ProcessMouseWheel(PointT<int32_t>(x, y), modifiers, code);
}

void ControlsFixture::Key(uint32_t word)
{
    RCPtr<LKeyParam> key;
    LKeyParam::Create(key, KeyCode::FromParts(word, 0, 1), 1);
    window->root->DispatchKey(key);
}

int32_t ControlsFixture::LookOf(const LControl* control)
{
    // Only a weight of exactly 1.0f counts, so a control blending two looks reports -1. When
    // several looks have full weight, the lowest index wins.
    for (int32_t i = 0; i < control->GetLookCount(); ++i)
        if (control->GetLookWeight(i) == 1.0f)
            return i;
    return -1;
}

int32_t ControlsFixture::OpenIdleRequests() const
{
    std::vector<RCPtr<LControl>> all;
    top->CollectDescendants(all);
    // top is counted on its own, then each collected descendant is added.
    int32_t count = top->GetIdleRequestCount();
    for (const RCPtr<LControl>& control : all)
        count += control->GetIdleRequestCount();
    return count;
}

} // namespace ControlsTest
