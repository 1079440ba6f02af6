#pragma once

#include "VXFramework/ControlBase/Skin/ControlCreateFunction.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"

#include <map>

namespace VX
{

class LApplicationWindows;
class LControlFactory;

// The control services of a windowed program: the main window's renderer measures text, the
// application answers the work area, the pointer and the clock, and controls are made by their
// descriptors' type names from the registered control types, with the skins and string tables of
// the application's control factory. Installs itself for its lifetime.
class LWindowControlServices : public LControlServices
{
public:
    explicit LWindowControlServices(LApplicationWindows& windows);
    ~LWindowControlServices() override;

    // Binds a control type name (a skin's Class) to its create function; each control class
    // registers itself this way (with the application's control factory too, when it has one).
    // E_INVALIDARG for an empty name or no function; a second registration of the name replaces
    // the first.
    VXRESULT RegisterControlType(const String& typeName, ControlCreateFunction create);
    ControlCreateFunction FindControlType(const String& typeName) const;

    RCPtr<LRenderer> GetRenderer() override;
    RectT<int32_t> GetWorkArea() override;
    PointT<int32_t> GetCursorPos() override;
    uint32_t GetMilliseconds() override;
    // Null for a descriptor whose type is not registered.
    RCPtr<LControl> CreateControl(const RCPtr<LControlDescriptor>& descriptor, LControl* parent) override;
    // The top-level descriptor of the name: the application windows' lookup, else the current skin.
    RCPtr<LControl> CreateNamedControl(const String& name, LRootWindow* window) override;
    // The control factory's table for the control under its parent (the application's name for a
    // top-level control).
    RCPtr<LStringTable> GetControlStringTable(const LControl* parent, const String& name) override;

    // The application's control factory; null without one.
    static LControlFactory* GetFactory();

private:
    LApplicationWindows& m_windows;
    std::map<String, ControlCreateFunction> m_types;
};

} // namespace VX
