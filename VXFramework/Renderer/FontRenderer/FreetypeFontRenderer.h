#pragma once

#include "VXFramework/Renderer/FontRenderer/FontRenderer.h"

// FreeType's handles, as its headers declare them (they stay out of this header's users).
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FTC_ManagerRec_* FTC_Manager;
typedef struct FT_SizeRec_* FT_Size;

namespace VX
{

// The text engine over FreeType: fonts resolve to files through the font-file catalogue, faces and
// sizes are opened through FreeType's cache manager at 96 dots per inch, and glyphs are loaded,
// rendered (monochrome below 8 points) and kerned one UTF-16 unit at a time.
//
// Each engine has a FreeType library and cache manager of its own, so one engine's end never frees
// what another still draws with; the catalogue is shared while any engine lives.
class LFreetypeFontRenderer : public LFontRenderer
{
public:
    // Sizes outside this range (points) are not handed to FreeType: nothing is drawn or measured.
    static constexpr float MaxPointSize = 2000.0f;

    LFreetypeFontRenderer(const RCPtr<LGlyphProcessor>& drawing, const RCPtr<LGlyphProcessor>& measuring);
    ~LFreetypeFontRenderer() override;

    // E_FAIL (nothing written) when FreeType cannot give the size.
    VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                            int32_t& descent) override;
    int32_t RenderText(const String& text, const ConstRCPtr<LFont>& font,
                       const RCPtr<LGlyphProcessor>& processor, int32_t start, float widthLimit,
                       int32_t flags) override;

    bool IsReady() const { return m_manager != nullptr; }

private:
    // The FreeType size of the font; null when there is none (the font's family raises when it is
    // in no catalogue entry, as the system font's is not either).
    FT_Size LookupSize(const ConstRCPtr<LFont>& font);

    FT_Library m_library = nullptr;
    FTC_Manager m_manager = nullptr;
};

} // namespace VX
