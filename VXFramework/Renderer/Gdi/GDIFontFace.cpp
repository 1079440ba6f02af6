/*
 * Resolves a font family and style to a file through fontconfig and wraps it as a cairo font face,
 * with design metrics read from the file's tables by FreeType. Get caches resolved faces per
 * lower-cased family and style and calls the replaceable resolver only on a miss. Resolve matches
 * the family, or sans-serif when it is not installed, reads the metrics, then builds the cairo
 * face. Each face caches cairo scaled fonts per pixel size, and its destructor releases them and
 * the face.
 */
#include "VXFramework/Renderer/Gdi/GDIFontFace.h"

#include "VXFramework/Platform/Linux/Lazy/LazyLibrary.h"
#include "VXFramework/Renderer/FontConfiguration.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <utility>

namespace VX
{

namespace
{

// What a match takes at most, with room to spare.
constexpr size_t MatchingRoom = 4u * 1024 * 1024;

// FreeType for reading the design metrics of matched files; kept for the process.
FT_Library FreeType()
{
    // A function-local static: FreeType starts on first use and ends at process exit; a failed
    // start leaves the library null, which ReadMetrics treats as failure.
    struct Holder
    {
        FT_Library library = nullptr;
        Holder() { FT_Init_FreeType(&library); }
        ~Holder()
        {
            if (library)
                FT_Done_FreeType(library);
        }
    };
    static Holder holder;
    return holder.library;
}

bool FamilyExists(const std::string& family)
{
    // Lists installed fonts of exactly this family; a failed allocation counts as no such family.
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    const bool exists = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return exists;
}

FcPattern* Match(const std::string& family, int32_t style)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Bit 0 of the style asks for bold weight and bit 1 for italic slant.
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & 1) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (style & 2) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Configuration substitution comes before default filling; the match, or null, is the caller's
    // to destroy.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

bool ReadMetrics(const std::string& file, int32_t index, GDIFontFace::Metrics& m)
{
    FT_Library library = FreeType();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, file.c_str(), index, &face) != 0)
        return false;
    m.unitsPerEm = face->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // OS/2 Windows cell metrics are used when the table is real and gives any ascent or descent;
    // otherwise FreeType's face ascender and descender.
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent != 0 || os2->usWinDescent != 0))
    {
        m.cellAscent = os2->usWinAscent;
        m.cellDescent = os2->usWinDescent;
        m.strikeoutPosition = os2->yStrikeoutPosition;
        m.strikeoutSize = os2->yStrikeoutSize;
    }
    else
    {
        m.cellAscent = face->ascender;
        m.cellDescent = -face->descender;
    }
    m.lineSpacing = m.cellAscent + m.cellDescent;
    if (hhea)
    {
        // The Windows rule: the line gap counts as far as ascent and descent do not already cover it.
        const int32_t extra =
            hhea->Line_Gap - ((m.cellAscent + m.cellDescent) - (hhea->Ascender - hhea->Descender));
        // Example: win ascent 1900 and descent 500 against hhea 1800 and -400 already cover 200
        // more, so a gap of 100 adds nothing; with equal metrics a gap of 67 adds 67.
        m.lineSpacing += std::max(0, extra);
    }
    else
    {
        m.lineSpacing = std::max<int32_t>(m.lineSpacing, face->height);
    }
    m.underlinePosition = face->underline_position;
    m.underlineThickness = face->underline_thickness;
    // Without a positive strikeout size, one underline thickness (at least 1) at a quarter of the
    // ascent.
    if (m.strikeoutSize <= 0)
    {
        m.strikeoutSize = std::max<int32_t>(1, m.underlineThickness);
        m.strikeoutPosition = m.cellAscent / 4;
    }
    FT_Done_Face(face);
    // A face without design units per em fails, since its metrics cannot be scaled.
    return m.unitsPerEm > 0;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

GDIFontFace::~GDIFontFace()
{
    for (auto& entry : m_scaledFonts)
        cairo_scaled_font_destroy(entry.second);
    if (m_face)
        cairo_font_face_destroy(m_face);
}

std::shared_ptr<GDIFontFace> GDIFontFace::Resolve(const std::string& family, int32_t style)
{
    // Under another font configuration nothing is resolved and the caller gets null.
    if (!UseProgramFontConfiguration())
        return nullptr;
    // fontconfig does not survive an allocation that fails while it matches (it crashes): a look-up
    // short of memory is a failed allocation of ours instead.
    if (Platform::IsShortOfMemory(MatchingRoom))
        throw std::bad_alloc();
    // Made first: a failed allocation then leaves nothing of fontconfig's behind.
    std::shared_ptr<GDIFontFace> face(new GDIFontFace());
    // m_requestedFamily records whether the family itself was found or sans-serif was matched
    // instead.
    const bool exists = FamilyExists(family);
    const std::unique_ptr<FcPattern, void (*)(FcPattern*)> match(
        Match(exists ? family : std::string("sans-serif"), style), &FcPatternDestroy);
    if (!match)
        return nullptr;
    face->m_requestedFamily = exists;
    FcChar8* file = nullptr;
    int index = 0;
    // Without a file name there is nothing to open; the face index is optional and stays 0 when
    // fontconfig gives none.
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return nullptr;
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    face->m_file = reinterpret_cast<const char*>(file);
    face->m_faceIndex = index;
    if (!ReadMetrics(face->m_file, index, face->m_metrics))
        return nullptr;
    // The matched pattern carries the file and any synthetic emboldening or slant the style needs.
    // With its file named, cairo makes the face from the file at once and keeps no pattern to match
    // again: its scaled fonts and drawing never ask fontconfig.
    face->m_face = cairo_ft_font_face_create_for_pattern(match.get());
    // The cairo face is stored before the check, so on this and every other null return the shared
    // pointer's destructor frees what the face holds.
    if (cairo_font_face_status(face->m_face) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return face;
}

namespace
{
GDIFontFace::Resolver g_resolver = &GDIFontFace::Resolve;
} // namespace

GDIFontFace::Resolver GDIFontFace::SetResolver(Resolver resolver)
{
    // Returns the previous resolver; null restores Resolve, so g_resolver is never null.
    return std::exchange(g_resolver, resolver ? resolver : &GDIFontFace::Resolve);
}

std::shared_ptr<GDIFontFace> GDIFontFace::Get(const String& family, int32_t style)
{
    using Key = std::pair<std::string, int32_t>;
    static std::map<Key, std::shared_ptr<GDIFontFace>> faces;
    const std::string name(family.ToUTF8().GetData());
    // Family is matched without letter case but the resolver gets the name as given; style keeps
    // only the bold and italic bits, so style 5 shares style 1's entry.
    const Key key(Lower(name), style & 3);
    const auto found = faces.find(key);
    if (found != faces.end())
        return found->second;
    std::shared_ptr<GDIFontFace> face = g_resolver(name, style & 3);
    // Only successes are cached: a failed family is resolved again on each call.
    if (face)
        faces.emplace(key, face);
    return face;
}

cairo_scaled_font_t* GDIFontFace::GetScaledFont(double pixelSize)
{
    // Sizes match exactly as doubles, so 12.0 and 12.000001 are separate entries.
    const auto found = m_scaledFonts.find(pixelSize);
    if (found != m_scaledFonts.end())
        return found->second;
    // A handful of sizes is normal; sizes that keep changing must not pile up.
    if (m_scaledFonts.size() >= 32)
    {
        // At 32 sizes the whole cache is destroyed, not only the oldest entry.
        for (auto& entry : m_scaledFonts)
            cairo_scaled_font_destroy(entry.second);
        m_scaledFonts.clear();
    }
    cairo_matrix_t fontMatrix;
    cairo_matrix_init_scale(&fontMatrix, pixelSize, pixelSize);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    // The font matrix scales the em to pixelSize with an identity device transform, grey
    // antialiasing, full hinting and hinted metrics.
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(m_face, &fontMatrix, &identity, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS)
    {
        cairo_scaled_font_destroy(scaled);
        return nullptr;
    }
    try
    {
        // If storing throws, the font is destroyed before the exception goes on.
        m_scaledFonts.emplace(pixelSize, scaled);
    }
    catch (...)
    {
        cairo_scaled_font_destroy(scaled);
        throw;
    }
    return scaled;
}

} // namespace VX
