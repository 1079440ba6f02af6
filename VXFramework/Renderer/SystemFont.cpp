/*
 * Asks fontconfig which family it chooses for "sans-serif" and reports that family at a fixed
 * size, with the bold and italic bits of the match. The size is a pixel height converted to points
 * at 96 dots per inch.
 */
#include "VXFramework/Renderer/SystemFont.h"

#include "VXFramework/Renderer/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

namespace VX
{

namespace
{
// The icon-title font's usual height: 12 pixels.
constexpr int32_t IconTitleLogicalHeight = -12;
} // namespace

float PointsFromLogicalHeight(int32_t logicalHeight)
{
    // Example: -12 gives 12 * 72 / 96 = 9 points; widening to int64_t before std::abs keeps
    // INT32_MIN from overflowing.
    return float(std::abs(int64_t(logicalHeight))) * 72.0f / 96.0f;
}

VXRESULT GetSystemFont(String& face, float& size, int32_t& style)
{
    face.Empty();
    size = 0.0f;
    style = 0;
    // Without the program's font configuration there is no answer, and the outputs stay cleared.
    if (!UseProgramFontConfiguration())
        return E_FAIL;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!pattern)
        return E_FAIL;
    // Substitution adds the configured aliases and defaults to the pattern, which fontconfig needs
    // before FcFontMatch.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return E_FAIL;
    FcChar8* family = nullptr;
    VXRESULT code = E_FAIL;
    // A family that is missing or empty counts as no answer, and the result stays E_FAIL.
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family && *family)
    {
        face = String(reinterpret_cast<const char*>(family));
        size = PointsFromLogicalHeight(IconTitleLogicalHeight);
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // Any weight from FC_WEIGHT_BOLD up counts as bold, and any slant but roman, such as
        // italic or oblique, sets bit 2.
        if (weight >= FC_WEIGHT_BOLD)
            style |= 1;
        if (slant != FC_SLANT_ROMAN)
            style |= 2;
        code = S_OK;
    }
    FcPatternDestroy(match);
    return code;
}

} // namespace VX
