/*
 * Creates one GDI renderer on the first call and returns that same renderer for the rest of the
 * process.
 */
#include "VXFramework/Renderer/SharedMeasuringRenderer.h"

#include "VXFramework/Renderer/Gdi/GDIRenderer.h"

namespace VX
{

const RCPtr<LRenderer>& GetMeasuringRenderer()
{
    static const RCPtr<LRenderer> renderer(new LGDIRenderer());
    return renderer;
}

} // namespace VX
