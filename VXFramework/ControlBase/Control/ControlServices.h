#pragma once

#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>
#include <vector>

namespace VX
{

class LControl;
class LControlDescriptor;
class LControlFactory;
class LFont;
class LRenderer;
class LRootWindow;
class LStringTable;

// What controls need of the application that the application layer cannot name: the renderer that
// measures text, the application font, the root windows (first and active), the desktop's work area,
// the pointer and the clock, and the string table of a new control. One object serves the process;
// the program (or a test) installs its own subclass, and without one a default answers from the
// framework application and the renderer host. User-interface thread only.
class LControlServices
{
public:
    LControlServices() = default;
    LControlServices(const LControlServices&) = delete;
    LControlServices& operator=(const LControlServices&) = delete;
    virtual ~LControlServices();

    // The installed services, else the default ones.
    static LControlServices& Get();
    // Installs services (null: back to the default). The object must outlive its installation.
    static void Install(LControlServices* services);

    // The renderer that measures text: the render host's renderer, else the process's measuring
    // renderer.
    virtual RCPtr<LRenderer> GetRenderer();
    // The set font, else "DejaVu Sans" 8.25 points.
    virtual RCPtr<LFont> GetApplicationFont();
    virtual void SetApplicationFont(const RCPtr<LFont>& font);
    // The work area of the desktop (screen coordinates); the application's, else 1024 x 768.
    virtual RectT<int32_t> GetWorkArea();
    // The pointer in screen coordinates: the application's, else (0, 0).
    virtual PointT<int32_t> GetCursorPos();
    // The application's millisecond tick (wraps at 2^32).
    virtual uint32_t GetMilliseconds();
    // The application clock in seconds (animations).
    virtual double GetTime();
    // The window cursor of a cursor name ("UI_CURSOR_NO_DROP"...), as the application maps names.
    virtual intptr_t GetCursor(const String& name);
    // The string table a new control reads its texts from: the factory's.
    virtual RCPtr<LStringTable> GetControlStringTable(const LControl* parent, const String& name);

    // Creates the control a descriptor describes as a child of parent (none for a top-level control),
    // through the factory (which resolves the type), else the descriptor's cached create function.
    // Null when no function is known.
    virtual RCPtr<LControl> CreateControl(const RCPtr<LControlDescriptor>& descriptor, LControl* parent);

    // Creates the current skin's top-level control of that name for the window, through the factory.
    virtual RCPtr<LControl> CreateNamedControl(const String& name, LRootWindow* window);

    // The control factory that creates controls, resolves their types and holds their string
    // tables; the program sets it after loading the skins. Without one, controls are created through
    // their descriptors' cached functions and have no string tables.
    void SetControlFactory(const RCPtr<LControlFactory>& factory);
    const RCPtr<LControlFactory>& GetControlFactory() const { return m_factory; }

    // Root windows register themselves while they live; the first is the application's main one.
    void AddRootWindow(LRootWindow* window);
    void RemoveRootWindow(LRootWindow* window);
    RCPtr<LRootWindow> GetFirstRootWindow() const;
    // Every root window, in the order they came.
    std::vector<RCPtr<LRootWindow>> GetRootWindows() const;
    // The window set active, else the first.
    RCPtr<LRootWindow> GetActiveRootWindow() const;
    void SetActiveRootWindow(LRootWindow* window);
    int32_t GetRootWindowCount() const;

private:
    RCPtr<LFont> m_font;
    RCPtr<LControlFactory> m_factory;
    // Not counted: each window removes itself before it goes.
    std::vector<LRootWindow*> m_rootWindows;
    LRootWindow* m_active = nullptr;
};

} // namespace VX
