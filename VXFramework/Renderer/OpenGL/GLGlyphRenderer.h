#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/FontRenderer/GlyphProcessor.h"
#include "VXFramework/Renderer/FontRenderer/OwnedPixelBuffer.h"
#include "VXFramework/Renderer/OpenGL/GLTexture.h"
#include "VXFramework/Utilities/Storage/Cache.h"
#include "VXFramework/Utilities/Storage/HashedList.h"

#include <cstdint>

namespace VX
{

// The OpenGL renderer's glyph processor. Each font keeps an atlas: its glyphs so far, packed in
// rows into one 8-bit coverage image 512 pixels wide that grows in height and is uploaded as an
// alpha texture; a glyph is rendered by FreeType once and then drawn as one textured quad in the
// current colour, while the bounds of the text accumulate. The quads of one text are drawn together
// (one bind and one draw call) when the font ends, or before the atlas is uploaded again.
class LGLGlyphRenderer : public LGlyphProcessor
{
public:
    static constexpr int32_t AtlasWidth = 512;

    class LCachedFont : public LGLTexture
    {
    public:
        using GlyphTable =
            HashedList<SCachedGlyph, int32_t, &SCachedGlyph::GetUniqueID, 8, &GetBits<8, 0, int32_t>>;

        // maxHeight: the tallest the atlas may grow (the driver's texture limit).
        LCachedFont(const ConstRCPtr<LFont>& font, int32_t maxHeight);

        // Room for a cell of w x h at the cursor, starting a row or growing the atlas as needed.
        // When the atlas would pass its height limit it starts again empty (its glyphs are
        // forgotten and rendered again when next used). False when the cell can never fit.
        bool Reserve(int32_t w, int32_t h);
        void CopyGlyph(const LPixelBuffer<unsigned char>& bitmap, int32_t x, int32_t y);
        // Moves the cursor past a cell of width w.
        void Advance(int32_t w) { m_cursorX += w; }
        // Uploads the whole atlas when part of it changed.
        void UploadAtlas();
        // Whether part of the atlas awaits upload.
        bool IsDirty() const;

        const ConstRCPtr<LFont>& GetFont() const { return m_font; }
        int32_t GetCursorX() const { return m_cursorX; }
        int32_t GetRowTop() const { return m_rowTop; }
        int32_t GetRowHeight() const { return m_rowHeight; }
        const RCPtr<LPixelBuffer<unsigned char>>& GetAtlas() const { return m_atlas; }
        // x, y, width, height; all zero when nothing awaits upload.
        const RectT<float>& GetDirty() const { return m_dirty; }
        GlyphTable& GetGlyphs() { return m_glyphs; }
        int32_t GetMaxHeight() const { return m_maxHeight; }
        // How many times the atlas started again for lack of room.
        int32_t GetResets() const { return m_resets; }
        int32_t GetUploads() const { return m_uploads; }

    private:
        void Reset();

        ConstRCPtr<LFont> m_font;
        int32_t m_cursorX = 0;
        int32_t m_rowTop = 0;
        int32_t m_rowHeight = 0;
        RCPtr<LPixelBuffer<unsigned char>> m_atlas;
        RectT<float> m_dirty;
        GlyphTable m_glyphs;
        int32_t m_maxHeight;
        int32_t m_initialHeight = 0;
        int32_t m_resets = 0;
        int32_t m_uploads = 0;
    };

    using FontCache = PurgableObjectCache<LCachedFont, ConstRCPtr<LFont>, int32_t, &LFont::GetUniqueID, 8,
                                          &GetBits<8, 4, int32_t>>;
    static constexpr int32_t FontCacheSize = 16;

    static RCPtr<LGLGlyphRenderer> Create();

    int32_t BeginFont(const ConstRCPtr<LFont>& font, int32_t flags) override;
    void EndFont() override;
    int32_t GetCachedGlyph(SGlyphInfo& glyph) override;
    void ProcessGlyph(SGlyphInfo& glyph) override;
    RectT<float> GetBounds() override;

    // Places a glyph bitmap into the current font's atlas and records where (no cell when it can
    // never fit).
    void PlaceGlyph(const LPixelBuffer<unsigned char>* bitmap);

    FontCache& GetFontCache() { return m_fontCache; }
    const RCPtr<LCachedFont>& GetCurrentFont() const { return m_current; }
    // Drops every cached font (with the GL context current: their textures are deleted).
    void Clear();

private:
    LGLGlyphRenderer() = default;

    // Draws the quads queued for the current font.
    void DrawBatch();

    FontCache m_fontCache{FontCacheSize};
    // The glyphs of the text being drawn, not yet drawn.
    LGLTexture::QuadBatch m_batch;
    RCPtr<LCachedFont> m_current;
    SCachedGlyph m_glyph;
    RectT<float> m_bounds;
    int32_t m_flags = 0;
};

} // namespace VX
