#pragma once

#include "VXFramework/Utilities/Storage/String.h"

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace VX
{

// A font face for the cairo renderer: the fontconfig match of a family and style, its cairo face
// and the design metrics the drawing library's font family reports, in font units.
class GDIFontFace
{
public:
    struct Metrics
    {
        int32_t unitsPerEm = 0;
        // The cell ascent and descent (the Windows ascent and descent of the OS/2 table).
        int32_t cellAscent = 0;
        int32_t cellDescent = 0;
        // Ascent and descent plus the part of the line gap that they do not cover.
        int32_t lineSpacing = 0;
        // Centre of the underline below the baseline (negative) and its thickness.
        int32_t underlinePosition = 0;
        int32_t underlineThickness = 0;
        // Top of the strike-out stroke above the baseline and its thickness.
        int32_t strikeoutPosition = 0;
        int32_t strikeoutSize = 0;
    };

    // The face of the family with the style bits (1 bold, 2 italic); a family that fontconfig does
    // not know falls back to "sans-serif". Null only when fontconfig or FreeType find nothing at all
    // (or cannot allocate). Faces are kept for the rest of the process: a face asked for again is
    // never looked up again, so once the faces a screen shows are known, drawing it calls neither
    // fontconfig nor FreeType's file reading. A face that could not be had is looked up again when
    // next asked for.
    static std::shared_ptr<GDIFontFace> Get(const String& family, int32_t style);

    // The look-up behind Get for a face it does not know yet: fontconfig's match and FreeType's
    // metrics (Resolve). A test may put its own in place, to count the look-ups or make them fail;
    // null puts Resolve back. Returns the resolver that was in place.
    using Resolver = std::shared_ptr<GDIFontFace> (*)(const std::string& family, int32_t style);
    static Resolver SetResolver(Resolver resolver);
    static std::shared_ptr<GDIFontFace> Resolve(const std::string& family, int32_t style);

    GDIFontFace(const GDIFontFace&) = delete;
    GDIFontFace& operator=(const GDIFontFace&) = delete;
    ~GDIFontFace();

    const Metrics& GetMetrics() const { return m_metrics; }
    // The file and face index fontconfig matched.
    const std::string& GetFile() const { return m_file; }
    int32_t GetFaceIndex() const { return m_faceIndex; }
    // True when the family itself was found (not the sans-serif fallback).
    bool IsRequestedFamily() const { return m_requestedFamily; }

    // The face at a pixel size, for an identity device transform: gray antialiasing, hinted
    // outlines and whole-pixel advances. Owned by the face.
    cairo_scaled_font_t* GetScaledFont(double pixelSize);

private:
    GDIFontFace() = default;

    cairo_font_face_t* m_face = nullptr;
    Metrics m_metrics;
    std::string m_file;
    int32_t m_faceIndex = 0;
    bool m_requestedFamily = false;
    std::map<double, cairo_scaled_font_t*> m_scaledFonts;
};

} // namespace VX
