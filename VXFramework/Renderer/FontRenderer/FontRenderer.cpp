/*
 * Shared measuring for every text engine: MeasureText runs the subclass's RenderText through the
 * measuring processor, reads that processor's accumulated bounds, and stretches them vertically to
 * cover the font's ascent and descent.
 */
#include "VXFramework/Renderer/FontRenderer/FontRenderer.h"

#include <algorithm>

namespace VX
{

LFontRenderer::LFontRenderer(const RCPtr<LGlyphProcessor>& drawing, const RCPtr<LGlyphProcessor>& measuring)
    : m_drawing(drawing), m_measuring(measuring)
{
}

LFontRenderer::~LFontRenderer() = default;

void LFontRenderer::ReleaseProcessors()
{
    m_drawing = nullptr;
    m_measuring = nullptr;
}

RectT<float> LFontRenderer::MeasureText(const String& text, const ConstRCPtr<LFont>& font)
{
    // Start 0 and no width limit, so the whole text reaches the measuring processor with bounds
    // accumulation on.
    RenderText(text, font, m_measuring, 0, 0.0f, LGlyphProcessor::MeasureFlags);
    const RectT<float> bounds = GetTextBounds();
    LFont* f = const_cast<LFont*>(font.Get());
    const float ascent = f ? float(f->GetAscent()) : 0.0f;
    const float descent = f ? float(f->GetDescent()) : 0.0f;
    // GetTextBounds gives left, top, right, bottom.
    const float top = std::min(bounds.y, ascent);
    const float bottom = std::max(bounds.height, descent);
    // Right edge to width, inclusive: ink from 2 to 10 gives a width of 9.
    return RectT<float>(bounds.x, top, bounds.width - bounds.x + 1.0f, bottom - top);
}

RectT<float> LFontRenderer::GetTextBounds()
{
    return m_measuring ? m_measuring->GetBounds() : RectT<float>(0, 0, 0, 0);
}

} // namespace VX
