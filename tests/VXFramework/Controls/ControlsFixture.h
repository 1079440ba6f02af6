#pragma once

#include "ControlTestSupport.h"

#include "VXFramework/Application/KeyParam.h"

#include "VXFramework/Notification/NotificationClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A window for one test: the core controls registered by their type names, a top-level panel of
// 640 x 480 that the test fills, the fake clock of the control services, and a listener that
// records the notifications of the controls it is attached to.
namespace ControlsTest
{

using namespace ControlTest;

// Colours of the test looks, for pixel checks.
enum : uint32_t
{
    PanelColor = 0xFF202020u,
    LookColorBase = 0xFF100000u,
    ThumbColorBase = 0xFF800000u,
    ChannelColorBase = 0xFF008000u,
    StepButtonColorBase = 0xFF000080u,
};

// A look list of n solid looks, look i in the colour LookColorBase + i * 0x10 (so each state
// draws its own colour); with text in white when text is true.
// A base colour other than LookColorBase sets a control apart from the others.
RCPtr<LLookList> NumberedLooks(int32_t count, bool text = false, uint32_t base = LookColorBase);
uint32_t NumberedLookColor(int32_t index, uint32_t base = LookColorBase);

std::function<void(LLayoutDescriptor&)> At(double x, double y, double w, double h);
Spec Make(const char* className, const char* name, std::function<void(LLayoutDescriptor&)> layout,
          std::vector<Spec> children = {}, RCPtr<LLookList> looks = nullptr);

// Records (sender name, notification id) of everything it hears.
class Listener : public LNotificationClient
{
public:
    static RCPtr<Listener> Create() { return RCPtr<Listener>(new Listener()); }
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification) override;
    void Listen(LControl* control, const char16_t* nid);
    std::vector<std::string> events;
    // Payload of the last notification.
    RCPtr<LRefCountedObject> lastData;
    std::function<void(const ConstRCPtr<LNotification>&)> onReceive;
};

class ControlsFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the top-level panel "top" with the children and installs it in the window.
    void Create(std::vector<Spec> children);
    LControl* Find(const char* path) const;
    template <class T> T* FindAs(const char* path) const { return dynamic_cast<T*>(Find(path)); }
    // One idle pass of the root window.
    void Idle();
    void Advance(uint32_t ms) { services.milliseconds += ms; }
    // Synthetic input through the root window (window client coordinates).
    void Move(int32_t x, int32_t y);
    void Press(int32_t x, int32_t y);
    void Release(int32_t x, int32_t y);
    void Wheel(int32_t x, int32_t y, int32_t modifiers, int32_t code);
    void Key(uint32_t word);
    // The index of the one look a control draws with full weight (-1 when none).
    static int32_t LookOf(const LControl* control);
    // The idle requests of every control in the tree.
    int32_t OpenIdleRequests() const;

    TestServices services;
    std::unique_ptr<Window> window;
    RCPtr<LControl> top;
    int32_t liveBefore = 0;
};

} // namespace ControlsTest
