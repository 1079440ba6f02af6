/*
 * Implements the GL glyph processor. BeginFont takes or creates the font's LCachedFont from the
 * font cache, and GetCachedGlyph copies a known glyph into m_glyph or asks for it to be rendered.
 * ProcessGlyph stores a new glyph through PlaceGlyph, then queues a quad and/or widens the bounds.
 * EndFont draws the queued quads. Each atlas is a pixel buffer packed left to right in rows:
 * Reserve moves the row and grows the height, CopyGlyph widens the dirty rectangle, and
 * UploadAtlas sends the whole buffer to the texture.
 */
#include "VXFramework/Renderer/OpenGL/GLGlyphRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VX
{

namespace
{

// Smallest power of two not below v, capped at INT32_MAX. For example, 300 gives 512, and any v <=
// 1 gives 1.
int32_t PowerOfTwoAtLeast(int64_t v)
{
    int64_t p = 1;
    while (p < v)
        p *= 2;
    return int32_t(std::min<int64_t>(p, INT32_MAX));
}

} // namespace

LGLGlyphRenderer::LCachedFont::LCachedFont(const ConstRCPtr<LFont>& font, int32_t maxHeight)
    : m_font(font), m_maxHeight(std::max(2, maxHeight))
{
    const float size = font ? font->GetSize() : 0.0f;
    // Font size truncated and capped at the height limit. For example, size 12.5 with limit 4096
    // gives 12; a null font or a size of 0 or less gives 0.
    m_initialHeight = size > 0.0f ? int32_t(std::min<float>(size, float(m_maxHeight))) : 0;
    // A zero-width reservation creates the atlas with one row of the initial height without moving
    // the cursor. For example, height 12 makes a 512x12 buffer that is then raised to 16.
    Reserve(0, m_initialHeight);
}

void LGLGlyphRenderer::LCachedFont::Reset()
{
    m_glyphs.RemoveAll();
    m_atlas = nullptr;
    m_cursorX = m_rowTop = m_rowHeight = 0;
    m_dirty = RectT<float>();
    ++m_resets;
    Reserve(0, m_initialHeight);
}

bool LGLGlyphRenderer::LCachedFont::Reserve(int32_t w, int32_t h)
{
    if (w < 0 || h < 0 || w > AtlasWidth || h > m_maxHeight)
        return false;
    // The test uses >=, so a cell ending exactly at the right edge still starts a new row. For
    // example, cursor 500 with w 12 reaches 512.
    if (m_cursorX + w >= AtlasWidth)
    {
        m_cursorX = 0;
        m_rowTop += m_rowHeight;
        m_rowHeight = 0;
    }
    if (int64_t(m_rowTop) + h > m_maxHeight)
    {
        // Full: start again rather than grow past what a texture can hold.
        Reset();
        if (m_cursorX + w >= AtlasWidth)
        {
            m_cursorX = 0;
            m_rowTop += m_rowHeight;
            m_rowHeight = 0;
        }
        if (int64_t(m_rowTop) + h > m_maxHeight)
            return false;
    }
    // A row is as tall as its tallest cell, and the first atlas is made just that tall.
    m_rowHeight = std::max(m_rowHeight, h);
    if (!m_atlas)
        m_atlas = LPixelBuffer<unsigned char>::Create(AtlasWidth, m_rowHeight, AtlasWidth, nullptr);
    const int32_t needed = m_rowTop + h;
    // When needed equals the current height, the height stays the same but the whole atlas is
    // still marked dirty. For example, row top 16 with h 20 gives needed 36, which grows to 64
    // (capped at the limit).
    if (needed < m_atlas->GetHeight())
        return true;
    const int32_t height = std::min(PowerOfTwoAtLeast(needed), m_maxHeight);
    if (height != m_atlas->GetHeight() && m_atlas->SetHeight(height) < 0)
        return false;
    // After growth the whole atlas awaits upload, because the texture is reloaded at the new size.
    m_dirty = RectT<float>(0, 0, float(m_atlas->GetWidth()), float(m_atlas->GetHeight()));
    return true;
}

void LGLGlyphRenderer::LCachedFont::CopyGlyph(const LPixelBuffer<unsigned char>& bitmap, int32_t x, int32_t y)
{
    const int32_t w = bitmap.GetWidth();
    const int32_t h = bitmap.GetHeight();
    if (h <= 0 || !m_atlas)
        return;
    // Rows are copied only where both the bitmap and the atlas have them.
    const int32_t columns = std::min(w, m_atlas->GetWidth() - x);
    for (int32_t row = 0; row < h && columns > 0; ++row)
    {
        const unsigned char* from = bitmap.GetPixelPtr(0, row);
        unsigned char* to = m_atlas->GetPixelPtr(x, y + row);
        // Stops at the first row whose last target pixel falls outside the atlas.
        if (!from || !to || !m_atlas->GetPixelPtr(x + columns - 1, y + row))
            break;
        std::memcpy(to, from, size_t(std::min(columns, bitmap.GetStride())));
    }
    // The dirty cell includes the one-pixel border that PlaceGlyph reserves around each glyph.
    RectT<float> cell(float(x - 1), float(y - 1), float(w + 2), float(h + 2));
    UnionRects(m_dirty, m_dirty, cell);
}

bool LGLGlyphRenderer::LCachedFont::IsDirty() const
{
    // Both sides must exceed a tiny positive threshold, so the all-zero rect left by an upload
    // reads as clean.
    return m_dirty.width > 1.1920929e-7f && m_dirty.height > 1.1920929e-7f && m_atlas;
}

void LGLGlyphRenderer::LCachedFont::UploadAtlas()
{
    if (!IsDirty())
        return;
    LGLPixelImage image;
    // Describes the atlas's own rows without copying them: one byte per pixel, uploaded as alpha.
    image.Set(m_atlas->GetData(), m_atlas->GetStride(), 1, m_atlas->GetWidth(), m_atlas->GetHeight(),
              GL_ALPHA, GL_UNSIGNED_BYTE);
    LoadImage(image, GL_ALPHA, LGLTexture::Nearest, 1.0f);
    m_dirty = RectT<float>();
    ++m_uploads;
}

RCPtr<LGLGlyphRenderer> LGLGlyphRenderer::Create()
{
    return RCPtr<LGLGlyphRenderer>(new LGLGlyphRenderer());
}

void LGLGlyphRenderer::Clear()
{
    m_batch.Clear();
    m_current = nullptr;
    // Walks every slot of the cache and invalidates each occupied one by its key.
    for (int32_t i = 0; i < m_fontCache.GetCapacity(); ++i)
    {
        const auto& entry = m_fontCache.GetEntryAt(i);
        if (entry.object)
            m_fontCache.Invalidate(entry.key);
    }
}

void LGLGlyphRenderer::DrawBatch()
{
    if (m_current)
        m_current->DrawQuads(m_batch);
    m_batch.Clear();
}

int32_t LGLGlyphRenderer::BeginFont(const ConstRCPtr<LFont>& font, int32_t flags)
{
    // Flushes the previous font's quads first, because they address that font's texture.
    DrawBatch();
    m_flags = flags;
    // Bounds restart at the origin for each font, so the minimum x and y never exceed 0.
    m_bounds = RectT<float>(0, 0, 0, 0);
    RCPtr<LCachedFont>* slot = m_fontCache.GetEntry(font, false);
    if (!*slot)
    {
        // The texture limit is only asked for when the atlas may be uploaded (a context is current).
        const int32_t maxHeight =
            (flags & FlagUpload) ? LGLTexture::GetMaxTextureSize() : LGLTexture::MaxSide;
        *slot = RCPtr<LCachedFont>(new LCachedFont(font, maxHeight));
    }
    m_current = *slot;
    if (flags & FlagUpload)
        m_current->UploadAtlas();
    return 0;
}

void LGLGlyphRenderer::EndFont()
{
    DrawBatch();
    m_current = nullptr;
}

int32_t LGLGlyphRenderer::GetCachedGlyph(SGlyphInfo& glyph)
{
    if (!m_current)
        return 0;
    // m_glyph holds the cached copy, or a default SCachedGlyph when the code is missing;
    // ProcessGlyph stores a glyph whose id is 0.
    SCachedGlyph* found = m_current->GetGlyphs().Find(glyph.code, nullptr);
    m_glyph = found ? *found : SCachedGlyph();
    if (!found)
        return NeedLoad | NeedBox | NeedBitmap;
    glyph.left = m_glyph.left;
    glyph.top = m_glyph.top;
    glyph.right = m_glyph.right;
    glyph.bottom = m_glyph.bottom;
    glyph.advanceX = m_glyph.advanceX;
    glyph.advanceY = m_glyph.advanceY;
    glyph.glyphIndex = m_glyph.glyphIndex;
    return 0;
}

void LGLGlyphRenderer::PlaceGlyph(const LPixelBuffer<unsigned char>* bitmap)
{
    const int32_t w = bitmap ? bitmap->GetWidth() : 0;
    const int32_t h = bitmap ? bitmap->GetHeight() : 0;
    m_glyph.hasCell = false;
    // One pixel of padding on each side. For example, a 10x14 bitmap reserves 12x16 and sits at
    // cursor + 1; no bitmap reserves 2x2.
    if (!m_current->Reserve(w + 2, h + 2))
        return;
    m_glyph.atlasX = m_current->GetCursorX() + 1;
    m_glyph.atlasY = m_current->GetRowTop() + 1;
    m_glyph.hasCell = true;
    if (bitmap)
        m_current->CopyGlyph(*bitmap, m_glyph.atlasX, m_glyph.atlasY);
    // The cursor moves by the padded width, so the next cell keeps its own border.
    m_current->Advance(w + 2);
    if ((m_flags & FlagUpload) && m_current->IsDirty())
    {
        // The queued quads address the texture as it is loaded now.
        DrawBatch();
        m_current->UploadAtlas();
    }
}

void LGLGlyphRenderer::ProcessGlyph(SGlyphInfo& glyph)
{
    if (!m_current)
        return;
    if (m_glyph.id == 0)
    {
        // The id comes from the glyph code, which is the key GetCachedGlyph looks up next time.
        m_glyph.id = glyph.code;
        m_glyph.glyphIndex = glyph.glyphIndex;
        m_glyph.left = glyph.left;
        m_glyph.top = glyph.top;
        m_glyph.right = glyph.right;
        m_glyph.bottom = glyph.bottom;
        m_glyph.advanceX = glyph.advanceX;
        m_glyph.advanceY = glyph.advanceY;
        PlaceGlyph(glyph.bitmap.Get());
        // Added even without a cell, so a glyph that can never fit is not rendered again; it just
        // gets no quad.
        m_current->GetGlyphs().Add(m_glyph);
    }
    if (!(m_flags & (FlagBounds | FlagDraw)))
        return;
    const float l = m_glyph.left;
    const float t = m_glyph.top;
    const float r = m_glyph.right;
    const float b = m_glyph.bottom;
    const float px = glyph.penX;
    const float py = glyph.penY;
    if ((m_flags & FlagDraw) && m_glyph.hasCell)
    {
        LFont* font = const_cast<LFont*>(m_current->GetFont().Get());
        const float ascent = font ? float(font->GetAscent()) : 0.0f;
        const float ax = float(m_glyph.atlasX);
        const float ay = float(m_glyph.atlasY);
        // The texture rectangle is the box's size at the atlas cell, and the screen rectangle is
        // the box offset by the pen, with y measured from the ascent. For example, l 1, r 9, atlas
        // x 13 and pen x 100 give texture x 13..21 and screen x 101..109.
        m_current->AddQuad(m_batch, ax, ay, ax + (r - l), ay + (b - t), px + l, t - ascent - py, px + r,
                           b - ascent - py);
    }
    if (m_flags & FlagBounds)
    {
        const float x = px;
        const float y = t + py;
        // The advance is shifted right by 6 bits, so 640 becomes 10.
        const float w = float(m_glyph.advanceX >> 6);
        const float h = b - t;
        // width and height hold the right and bottom edges, not sizes; starting from zero, the
        // origin is always included.
        m_bounds.x = std::min(m_bounds.x, x);
        m_bounds.y = std::min(m_bounds.y, y);
        m_bounds.width = std::max(m_bounds.width, x + w);
        m_bounds.height = std::max(m_bounds.height, y + h);
    }
}

RectT<float> LGLGlyphRenderer::GetBounds()
{
    return m_bounds;
}

} // namespace VX
