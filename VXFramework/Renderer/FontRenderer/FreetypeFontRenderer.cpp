/*
 * Drives FreeType for the text engine. The constructor joins the shared font catalogue and opens a
 * FreeType library and cache manager of its own; the manager's face requester turns a face id back
 * into a catalogue file and face. LookupSize resolves a font to a cached FreeType size, and both
 * GetFontMetrics and RenderText start from it. RenderText walks the text's UTF-16 units, asks the
 * processor which parts of each glyph it still lacks, loads, boxes, renders and kerns only those,
 * and hands each glyph on while moving the pen.
 */
#include "VXFramework/Renderer/FontRenderer/FreetypeFontRenderer.h"

#include "VXFramework/Renderer/FontRenderer/FontFileInfo.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VX
{

namespace
{

// Face ids are one more than the catalogue's, so that face 0 is no null FTC_FaceID.
FTC_FaceID ToFaceID(int32_t faceId)
{
    // Example: catalogue face id 0 becomes the pointer value 1, and FromFaceID maps it back to 0.
    return reinterpret_cast<FTC_FaceID>(uintptr_t(faceId) + 1);
}

int32_t FromFaceID(FTC_FaceID id)
{
    return int32_t(reinterpret_cast<uintptr_t>(id) - 1);
}

// The rendered glyph as 8-bit coverage, width bytes per row: a monochrome bitmap becomes 0 and 255,
// fewer grey levels are spread over 0-255, and colour or sub-pixel bitmaps are refused (null).
RCPtr<LPixelBuffer<unsigned char>> CopyBitmap(FT_Library library, const FT_Bitmap& bitmap)
{
    const int32_t width = int32_t(bitmap.width);
    const int32_t rows = int32_t(bitmap.rows);
    // Rows are packed at exactly width bytes, so any padding in FreeType's pitch is dropped row by
    // row below.
    RCPtr<LPixelBuffer<unsigned char>> buffer =
        LPixelBuffer<unsigned char>::Create(width, rows, width, nullptr);
    // An empty glyph such as a space still gets a buffer, so the caller does not take it for a
    // refused bitmap.
    if (width == 0 || rows == 0 || !bitmap.buffer)
        return buffer;
    unsigned char* out = buffer->GetData();
    switch (bitmap.pixel_mode)
    {
    case FT_PIXEL_MODE_GRAY:
        for (int32_t y = 0; y < rows; ++y)
        {
            const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
            std::memcpy(out + size_t(y) * size_t(width), row, size_t(width));
        }
        // Fewer than 256 levels are stretched to 0-255; with 128 levels, 127 becomes 255 and 64
        // becomes 64*255/127 = 128.
        if (bitmap.num_grays != 256 && bitmap.num_grays > 1)
            for (size_t i = 0; i < size_t(width) * size_t(rows); ++i)
                out[i] = (unsigned char)(std::min(255, out[i] * 255 / (bitmap.num_grays - 1)));
        return buffer;
    case FT_PIXEL_MODE_MONO:
        for (int32_t y = 0; y < rows; ++y)
        {
            const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
            // Bit 7 of each byte is the leftmost pixel: pixel 10 reads byte 1 with mask 0x80 >> 2
            // = 0x20.
            for (int32_t x = 0; x < width; ++x)
                out[size_t(y) * size_t(width) + size_t(x)] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
        return buffer;
    case FT_PIXEL_MODE_GRAY2:
    case FT_PIXEL_MODE_GRAY4:
    {
        FT_Bitmap converted;
        FT_Bitmap_Init(&converted);
        // Conversion gives one byte per pixel; a result of another size is refused rather than
        // copied into the wrong rows.
        if (FT_Bitmap_Convert(library, &bitmap, &converted, 1) != 0 || int32_t(converted.width) != width ||
            int32_t(converted.rows) != rows)
        {
            FT_Bitmap_Done(library, &converted);
            return nullptr;
        }
        // GRAY2 values run 0-3 and GRAY4 values 0-15; a GRAY4 value of 8 becomes 8*255/15 = 136.
        const int levels = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY2 ? 3 : 15;
        for (int32_t y = 0; y < rows; ++y)
        {
            const unsigned char* row = converted.buffer + std::ptrdiff_t(y) * converted.pitch;
            for (int32_t x = 0; x < width; ++x)
                out[size_t(y) * size_t(width) + size_t(x)] =
                    (unsigned char)(std::min(255, row[x] * 255 / levels));
        }
        FT_Bitmap_Done(library, &converted);
        return buffer;
    }
    default:
        return nullptr;
    }
}

// The cache manager's face requester: the face id's file and face.
FT_Error RequestFace(FTC_FaceID faceId, FT_Library library, FT_Pointer, FT_Face* face)
{
    // An id the catalogue does not know gives an empty path, so the face cannot be opened and the
    // size look-up fails.
    const int32_t id = FromFaceID(faceId);
    const String path = LFontFileInfo::GetFilePath(id);
    if (path.IsEmpty())
        return FT_Err_Cannot_Open_Resource;
    return FT_New_Face(library, path.ToUTF8().GetData(), LFontFileInfo::GetFaceIndex(id), face);
}

int16_t ToBox(FT_Pos v)
{
    // Clamped to the 16-bit box fields, so an outsized box saturates instead of wrapping.
    return int16_t(std::clamp<FT_Pos>(v, INT16_MIN, INT16_MAX));
}

} // namespace

LFreetypeFontRenderer::LFreetypeFontRenderer(const RCPtr<LGlyphProcessor>& drawing,
                                             const RCPtr<LGlyphProcessor>& measuring)
    : LFontRenderer(drawing, measuring)
{
    // Acquired before FreeType starts and released unconditionally in the destructor, so the
    // catalogue count stays balanced even when FreeType fails.
    LFontFileInfo::AcquireCatalogue();
    if (FT_Init_FreeType(&m_library) != 0)
    {
        m_library = nullptr;
        return;
    }
    // At most 8 open faces, 16 sizes and 0x400000 bytes of cache; on failure the manager stays
    // null, which IsReady reports and LookupSize treats as no size.
    if (FTC_Manager_New(m_library, 8, 16, 0x400000, &RequestFace, this, &m_manager) != 0)
        m_manager = nullptr;
}

LFreetypeFontRenderer::~LFreetypeFontRenderer()
{
    // Processors go first, then the manager before the library it was made from, and the catalogue
    // last.
    ReleaseProcessors();
    if (m_manager)
        FTC_Manager_Done(m_manager);
    if (m_library)
        FT_Done_FreeType(m_library);
    LFontFileInfo::ReleaseCatalogue();
}

FT_Size LFreetypeFontRenderer::LookupSize(const ConstRCPtr<LFont>& font)
{
    if (!font || !m_manager)
        return nullptr;
    const int32_t faceId = LFontFileInfo::GetFileID(font);
    const float points = font->GetSize();
    // Written negated so that a NaN size is rejected as well.
    if (!(points > 0.0f && points <= MaxPointSize))
        return nullptr;
    FTC_ScalerRec scaler;
    scaler.face_id = ToFaceID(faceId);
    scaler.width = 0;
    // 26.6 points at 96 dpi: 12 points gives 768, an em of 16 pixels.
    scaler.height = FT_UInt(points * 64.0f);
    scaler.pixel = 0;
    scaler.x_res = 96;
    scaler.y_res = 96;
    FT_Size size = nullptr;
    if (FTC_Manager_LookupSize(m_manager, &scaler, &size) != 0)
        return nullptr;
    return size;
}

VXRESULT LFreetypeFontRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight,
                                               int32_t& ascent, int32_t& descent)
{
    FT_Size size = LookupSize(font);
    if (!size)
        return E_FAIL;
    const FT_Size_Metrics& m = size->metrics;
    // Shifted from 26.6 to whole pixels; FreeType's ascender is positive and its descender
    // negative, so the ascent comes out negative and the descent positive.
    ascent = -int32_t(m.ascender >> 6);
    descent = -int32_t(m.descender >> 6);
    // At least the em in pixels (12 points: 96*12/72 = 16) and at least ascent to descent: ascent
    // -12 and descent 4 force 16.
    lineHeight = std::max(int32_t(m.height >> 6), int32_t(96.0f * font->GetSize() / 72.0f));
    if (lineHeight < descent - ascent)
        lineHeight = descent - ascent;
    return S_OK;
}

int32_t LFreetypeFontRenderer::RenderText(const String& text, const ConstRCPtr<LFont>& font,
                                          const RCPtr<LGlyphProcessor>& processor, int32_t start,
                                          float widthLimit, int32_t flags)
{
    FT_Size size = LookupSize(font);
    if (!size || !processor)
        return 0;
    FT_Face face = size->face;
    const bool kerning = FT_HAS_KERNING(face);
    // Below 8 points glyphs render monochrome; the other mode is tried only when rendering in the
    // chosen one fails.
    const FT_Render_Mode mode = font->GetSize() >= 8.0f ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    const FT_Render_Mode other = mode == FT_RENDER_MODE_NORMAL ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;

    LGlyphProcessor::SGlyphInfo glyph;
    // start only offsets the positions handed out; the text is always read from its first unit.
    glyph.position = start;
    uint32_t previous = 0;
    const char16_t* units = text.GetData();
    const int32_t length = text.GetLength();

    processor->BeginFont(font, flags);
    // EndFont comes whatever happens, so the processor never keeps a font current.
    struct EndFontGuard
    {
        LGlyphProcessor* processor;
        ~EndFontGuard() { processor->EndFont(); }
    } guard{processor.Get()};

    int32_t consumed = 0;
    bool hasPrevious = false;
    for (int32_t i = 0; i < length; ++i)
    {
        // A surrogate pair is one character: one glyph, at the position of its first unit.
        glyph.code = units[i];
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate
        // goes through as its own code.
        if (units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000)
        {
            glyph.code = 0x10000 + ((int32_t(units[i]) - 0xD800) << 10) + (int32_t(units[i + 1]) - 0xDC00);
            ++i;
        }
        glyph.glyphIndex = 0;
        glyph.bitmap = nullptr;
        glyph.left = glyph.top = glyph.right = glyph.bottom = 0;
        glyph.advanceX = glyph.advanceY = 0;

        // 0 means the processor filled index, advance and box from its cache; then nothing is
        // loaded, boxed or rendered, and loaded stays null.
        const int32_t needs = processor->GetCachedGlyph(glyph);
        // A character the face lacks shows the face's missing-glyph box (glyph 0), as cairo
        // draws it, rather than vanishing.
        const uint32_t index = needs != 0 ? FT_Get_Char_Index(face, FT_ULong(glyph.code)) : glyph.glyphIndex;
        // Line breaks are no characters to show: without a glyph they leave nothing, as in cairo's lines.
        if (index == 0 && (glyph.code == u'\n' || glyph.code == u'\r'))
        {
            // A skipped unit still counts as consumed and moves the position, but leaves the pen
            // and the kerning predecessor unchanged.
            consumed = i + 1;
            glyph.position = start + consumed;
            continue;
        }
        FT_Glyph loaded = nullptr;
        if (needs != 0)
        {
            if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || FT_Get_Glyph(face->glyph, &loaded) != 0)
            {
                consumed = i + 1;
                glyph.position = start + consumed;
                continue;
            }
            glyph.glyphIndex = index;
            // Advances stay in 26.6 so the processor can keep them exactly; the pen below
            // truncates them to whole pixels.
            glyph.advanceX = int32_t(face->glyph->advance.x);
            glyph.advanceY = int32_t(face->glyph->advance.y);
        }
        // Frees the copied glyph on every way out of this iteration, the continues and the break
        // included.
        struct GlyphGuard
        {
            FT_Glyph glyph;
            ~GlyphGuard()
            {
                if (glyph)
                    FT_Done_Glyph(glyph);
            }
        } glyphGuard{loaded};

        if (needs & (LGlyphProcessor::NeedBox | LGlyphProcessor::NeedBitmap))
        {
            FT_BBox box;
            // Whole-pixel box with y flipped to grow downwards: a glyph from yMin -3 to yMax 10
            // gets top -10 and bottom 3.
            FT_Glyph_Get_CBox(loaded, FT_GLYPH_BBOX_PIXELS, &box);
            glyph.left = ToBox(box.xMin);
            glyph.top = ToBox(-box.yMax);
            glyph.right = ToBox(box.xMax);
            glyph.bottom = ToBox(-box.yMin);
        }
        if (needs & LGlyphProcessor::NeedBitmap)
        {
            // Renders the face's glyph slot, not the copy in loaded; failing in both modes skips
            // the character.
            if (FT_Render_Glyph(face->glyph, mode) != 0 && FT_Render_Glyph(face->glyph, other) != 0)
            {
                consumed = i + 1;
                glyph.position = start + consumed;
                continue;
            }
            // A colour or sub-pixel bitmap comes back null and the character is skipped.
            glyph.bitmap = CopyBitmap(m_library, face->glyph->bitmap);
            if (!glyph.bitmap)
            {
                consumed = i + 1;
                glyph.position = start + consumed;
                continue;
            }
        }
        if (kerning)
        {
            if (hasPrevious)
            {
                FT_Vector delta{0, 0};
                // Kerning against the previous processed glyph, truncated to whole pixels: -150 in
                // 26.6 gives -2.
                if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
                    glyph.penX += float(delta.x / 64);
            }
            else if (glyph.left < 0)
            {
                // Only for the first glyph of a kerning face: a negative left bearing moves the
                // pen right so the ink starts at 0.
                glyph.penX -= float(glyph.left);
            }
        }
        // The glyph that would pass the limit is neither processed nor counted, so the return
        // tells the caller where to continue.
        if (widthLimit > 0.0f && glyph.penX + float(glyph.right) > widthLimit)
            break;
        processor->ProcessGlyph(glyph);
        // The record drops its bitmap reference after processing, so it is not held into the next
        // character.
        glyph.bitmap = nullptr;
        glyph.penX += float(glyph.advanceX / 64);
        glyph.penY += float(glyph.advanceY / 64);
        previous = index;
        hasPrevious = true;
        consumed = i + 1;
        glyph.position = start + consumed;
    }
    return consumed;
}

} // namespace VX
