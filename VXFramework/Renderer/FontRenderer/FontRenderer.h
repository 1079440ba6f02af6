#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/FontRenderer/GlyphProcessor.h"
#include "VXFramework/Utilities/Graphics/Rect.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

// The text engine: turns a text in a font into glyphs and hands each to a glyph processor, which
// draws, caches or measures it. Everything goes through the measuring processor; the drawing one
// is kept for the back end (the OpenGL renderer passes one glyph renderer for both).
class LFontRenderer : public virtual LRefCountedObject
{
public:
    using String = VX::String;

    LFontRenderer(const RCPtr<LGlyphProcessor>& drawing, const RCPtr<LGlyphProcessor>& measuring);
    ~LFontRenderer() override;

    // x = left of the ink, y = the higher of the ink's top and the ascent, width = ink width + 1,
    // height down to the lower of the ink's bottom and the descent.
    virtual RectT<float> MeasureText(const String& text, const ConstRCPtr<LFont>& font);
    // Line height, ascent (negative) and descent in whole pixels.
    virtual VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                                    int32_t& descent) = 0;
    // Hands the glyphs of the text to the processor; returns the UTF-16 units consumed. A positive
    // width limit stops before the first glyph whose right edge would pass it.
    virtual int32_t RenderText(const String& text, const ConstRCPtr<LFont>& font,
                               const RCPtr<LGlyphProcessor>& processor, int32_t start, float widthLimit,
                               int32_t flags) = 0;
    // The measuring processor's bounds (left, top, right, bottom); zero without one.
    virtual RectT<float> GetTextBounds();

    const RCPtr<LGlyphProcessor>& GetDrawingProcessor() const { return m_drawing; }
    const RCPtr<LGlyphProcessor>& GetMeasuringProcessor() const { return m_measuring; }

protected:
    // Dropped before the engine's own resources go, so processors never outlive what they use.
    void ReleaseProcessors();

private:
    RCPtr<LGlyphProcessor> m_drawing;
    RCPtr<LGlyphProcessor> m_measuring;
};

} // namespace VX
