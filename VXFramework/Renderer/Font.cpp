/*
 * Implements the font registry and the lazily fetched metrics. GetFont looks a font up with
 * FindFont and registers a new one only on a miss. Each new font takes the next ID from an atomic
 * counter. GetHeight fills all three metrics from a renderer the first time, and GetAscent and
 * GetDescent rely on it.
 */
#include "VXFramework/Renderer/Font.h"

#include "VXFramework/Renderer/SharedMeasuringRenderer.h"
#include "VXFramework/Renderer/RenderHost.h"
#include "VXFramework/Renderer/Renderer.h"
#include "VXFramework/Utilities/Storage/WideChar.h"

#include <atomic>
#include <cmath>

namespace VX
{

namespace
{

std::atomic<int32_t> gNextFontID{0};

// Exact equality, except that NaN matches NaN: otherwise every request for a NaN size would
// register one more font.
bool SameSize(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// fetch_add returns the old count, so the first font gets 1 and the second 2, leaving 0 for
// GetUniqueID's null result; being atomic, fonts made at the same time still get distinct IDs.
LFont::LFont(const String& name, float size, int32_t style)
    : m_name(name), m_size(size), m_style(style), m_uniqueID(gNextFontID.fetch_add(1) + 1)
{
}

LFont::Registry& LFont::GetRegistry()
{
    static Registry registry;
    return registry;
}

int32_t LFont::FindFont(const String& name, float size, int32_t style)
{
    Registry& registry = GetRegistry();
    for (int32_t i = registry.GetCount() - 1; i >= 0; --i)
    {
        const RCPtr<LFont>& font = registry.GetAt(uint32_t(i));
        if (!font)
            continue;
        // Identical string data skips the comparison; otherwise the names are compared without
        // regard to letter case.
        const bool sameName =
            font->m_name.GetData() == name.GetData() || WcsICmp(font->m_name.GetData(), name.GetData()) == 0;
        if (sameName && SameSize(font->m_size, size) && font->m_style == style)
            return i;
    }
    return -1;
}

RCPtr<LFont>& LFont::GetFont(RCPtr<LFont>& out, const String& name, float size, int32_t style)
{
    const int32_t index = FindFont(name, size, style);
    if (index >= 0)
    {
        out = GetRegistry().GetAt(uint32_t(index));
        return out;
    }
    const RCPtr<LFont> font(new LFont(name, size, style));
    GetRegistry().Add(font);
    out = font;
    return out;
}

int32_t LFont::GetUniqueID(const ConstRCPtr<LFont>& font)
{
    return font ? font->m_uniqueID : 0;
}

int32_t LFont::GetHeight()
{
    // A height below 0 means the metrics were never fetched; a renderer that leaves the outputs
    // unset keeps it there, so the next call asks again.
    if (m_height < 0)
    {
        RCPtr<LRenderer> renderer;
        if (IRenderHost* host = GetRenderHost())
            renderer = host->GetRenderer();
        if (renderer)
            renderer->GetFontMetrics(ConstRCPtr<LFont>(this), m_height, m_ascent, m_descent);
        else
            GetMeasuringRenderer()->GetFontMetrics(ConstRCPtr<LFont>(this), m_height, m_ascent, m_descent);
    }
    return m_height;
}

int32_t LFont::GetAscent()
{
    if (m_height < 0)
        GetHeight();
    return m_ascent;
}

int32_t LFont::GetDescent()
{
    if (m_height < 0)
        GetHeight();
    return m_descent;
}

VXRESULT LFont::ReleaseInternalReferences()
{
    const int32_t index = FindFont(m_name, m_size, m_style);
    if (index < 0)
        return E_FAIL;
    GetRegistry().RemoveRange(uint32_t(index), 1);
    return S_OK;
}

} // namespace VX
