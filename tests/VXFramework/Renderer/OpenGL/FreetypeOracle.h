/*
 * Opens one face from a font file through FreeType, at a point size on a 96 dpi grid, and reports
 * each glyph's index, pixel box, advance, coverage bitmap and pair kerning without going through
 * the renderer. The constructor creates the library and the face and sets the size. IsOpen reports
 * whether the face opened. Get and Kerning read the face from that state. The destructor releases
 * whichever handles were created, and copying is deleted so that the handles are released only
 * once.
 */
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <cstdint>
#include <string>
#include <vector>

namespace GLTest
{

// What FreeType itself says about the glyphs of a face at a size (96 dots per inch), computed here
// without the code under test: the reference the text engine and the atlas are held to.
class FreetypeOracle
{
public:
    struct Glyph
    {
        uint32_t index = 0;
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        int32_t advanceX = 0;
        int32_t width = 0, rows = 0;
        std::vector<uint8_t> coverage; // width x rows, 0-255
    };

    // The size is passed as 26.6 fixed point, so 12 points become 768; the same 96 dpi applies
    // horizontally and vertically.
    FreetypeOracle(const std::string& file, float points, int32_t faceIndex = 0) : m_points(points)
    {
        if (FT_Init_FreeType(&m_library) != 0)
            return;
        // A null face leaves IsOpen false and keeps the destructor from calling FT_Done_Face.
        if (FT_New_Face(m_library, file.c_str(), faceIndex, &m_face) != 0)
            m_face = nullptr;
        else
            FT_Set_Char_Size(m_face, 0, FT_F26Dot6(points * 64.0f), 96, 96);
    }
    ~FreetypeOracle()
    {
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    FreetypeOracle(const FreetypeOracle&) = delete;
    FreetypeOracle& operator=(const FreetypeOracle&) = delete;

    bool IsOpen() const { return m_face != nullptr; }
    FT_Face Face() const { return m_face; }

    // A code the face lacks gives its missing-glyph box, glyph 0.
    Glyph Get(char32_t code) const
    {
        // If loading fails, the glyph comes back with its index but zero metrics and empty
        // coverage.
        Glyph g;
        g.index = FT_Get_Char_Index(m_face, code);
        if (FT_Load_Glyph(m_face, g.index, FT_LOAD_DEFAULT) != 0)
            return g;
        // The advance stays in 26.6 units, 1/64 pixel, as FreeType gives it.
        g.advanceX = int32_t(m_face->glyph->advance.x);
        FT_Glyph glyph = nullptr;
        FT_Get_Glyph(m_face->glyph, &glyph);
        FT_BBox box;
        // The pixel control box has y pointing up; negating yMax and yMin gives rows counted down
        // from the baseline, so a yMax of 9 becomes top -9.
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
        FT_Done_Glyph(glyph);
        g.left = int32_t(box.xMin);
        g.top = int32_t(-box.yMax);
        g.right = int32_t(box.xMax);
        g.bottom = int32_t(-box.yMin);
        // Below 8 points the glyph is rendered as a 1-bit bitmap, otherwise as 8-bit grey.
        FT_Render_Glyph(m_face->glyph, m_points >= 8.0f ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
        const FT_Bitmap& b = m_face->glyph->bitmap;
        g.width = int32_t(b.width);
        g.rows = int32_t(b.rows);
        for (int32_t y = 0; y < g.rows; ++y)
            for (int32_t x = 0; x < g.width; ++x)
            {
                const uint8_t* row = b.buffer + std::ptrdiff_t(y) * b.pitch;
                // A mono row packs eight pixels per byte, most significant bit first: x = 10 reads
                // byte 1 with mask 0x20, and any set bit becomes 255.
                g.coverage.push_back(b.pixel_mode == FT_PIXEL_MODE_MONO
                                         ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0)
                                         : row[x]);
            }
        return g;
    }

    int32_t Kerning(uint32_t left, uint32_t right) const
    {
        FT_Vector delta{0, 0};
        // Faces without kerning data, or a failed lookup, give 0; otherwise the x offset is in
        // 26.6 units.
        if (!FT_HAS_KERNING(m_face) || FT_Get_Kerning(m_face, left, right, FT_KERNING_DEFAULT, &delta) != 0)
            return 0;
        return int32_t(delta.x);
    }

private:
    float m_points;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

} // namespace GLTest
