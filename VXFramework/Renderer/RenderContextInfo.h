#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Renderer/RenderState.h"
#include "VXFramework/Utilities/Graphics/WindowSurface.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"
#include "VXFramework/Utilities/Graphics/RectRegion.h"

#include <cstdint>
#include <deque>

namespace VX
{

// A drawing target: one per window, or an offscreen one. The renderer draws into the context on top
// of its stack; the context keeps the drawing state and the stack of saved states between frames.
class LRenderContextInfo : public virtual LRefCountedObject
{
public:
    LRenderContextInfo(const RectT<int32_t>& viewport, const RCPtr<IWindowSurface>& window,
                       int32_t offscreen);

    // The largest surface size as (width, height).
    virtual PointT<int32_t> GetMaxSize() const = 0;
    // Shows the window's last drawing again when the context keeps it (after an expose); false
    // when it keeps none and the window must be painted.
    virtual bool PresentAgain() { return false; }

    const RCPtr<IWindowSurface>& GetWindow() const { return m_window; }
    // 0 for a window's context; only offscreen contexts can be drawn from and presented.
    int32_t GetOffscreen() const { return m_offscreen; }
    RectRegion& GetDirtyRegion() { return m_dirtyRegion; }
    const RectT<int32_t>& GetViewport() const { return m_viewport; }
    void SetViewport(const RectT<int32_t>& viewport) { m_viewport = viewport; }
    RenderState& GetState() { return m_state; }
    std::deque<RenderState>& GetSavedStates() { return m_savedStates; }

private:
    RCPtr<IWindowSurface> m_window;
    int32_t m_offscreen;
    RectRegion m_dirtyRegion;
    RectT<int32_t> m_viewport;
    RenderState m_state;
    std::deque<RenderState> m_savedStates;
};

} // namespace VX
