#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/FontRenderer/OwnedPixelBuffer.h"
#include "VXFramework/Utilities/Graphics/Rect.h"

#include <cstdint>

namespace VX
{

// The sink of the text engine: draws, caches or measures the glyphs of one text at a time, between
// BeginFont and EndFont.
class LGlyphProcessor : public virtual LRefCountedObject
{
public:
    // What GetCachedGlyph asks the engine for.
    enum Needs : int32_t
    {
        NeedLoad = 1,   // glyph index and advance
        NeedBox = 2,    // the box
        NeedBitmap = 4, // the coverage bitmap
    };
    // The processing flags of BeginFont. Bit 1 is set by every caller and read by no processor.
    enum Flags : int32_t
    {
        FlagText = 1,
        FlagBounds = 2, // accumulate the text bounds
        FlagUpload = 4, // keep the font's glyph texture uploaded
        FlagDraw = 8,   // draw the glyphs
    };
    static constexpr int32_t MeasureFlags = FlagText | FlagBounds;
    static constexpr int32_t DrawFlags = FlagText | FlagBounds | FlagUpload | FlagDraw;

    // One character as the engine hands it over. The box is in whole pixels relative to the pen,
    // y growing downwards; advances are 26.6 fixed point. Box and advance are wider than a byte and
    // 16 bits so that large glyphs keep their true extent.
    struct SGlyphInfo
    {
        int32_t position = 0;
        int32_t code = 0;
        float penX = 0.0f;
        float penY = 0.0f;
        int16_t left = 0;
        int16_t top = 0;
        int16_t right = 0;
        int16_t bottom = 0;
        int32_t advanceX = 0;
        int32_t advanceY = 0;
        uint32_t glyphIndex = 0;
        RCPtr<LPixelBuffer<unsigned char>> bitmap;
    };

    // One known glyph of a font. id 0 is the empty record.
    struct SCachedGlyph
    {
        int32_t id = 0;
        uint32_t glyphIndex = 0;
        int16_t left = 0;
        int16_t top = 0;
        int16_t right = 0;
        int16_t bottom = 0;
        int32_t advanceX = 0;
        int32_t advanceY = 0;
        // The top-left pixel of its bitmap in the atlas; hasCell false when the glyph has no place
        // there (too large for the atlas) and is not drawn.
        int32_t atlasX = 0;
        int32_t atlasY = 0;
        bool hasCell = false;

        static int32_t GetUniqueID(const SCachedGlyph& glyph) { return glyph.id; }
    };

    virtual int32_t BeginFont(const ConstRCPtr<LFont>& font, int32_t flags) = 0;
    virtual void EndFont() = 0;
    // The needs mask; 0 when the record was filled from the cache.
    virtual int32_t GetCachedGlyph(SGlyphInfo& glyph) = 0;
    virtual void ProcessGlyph(SGlyphInfo& glyph) = 0;
    // Left, top, right, bottom.
    virtual RectT<float> GetBounds() = 0;
};

} // namespace VX
