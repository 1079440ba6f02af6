#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Graphics/Color.h"

#include <cstdint>

namespace VX
{

// A colour treatment of the skins: a solid fill, or a linear or radial gradient from the colour to
// the end colour. The skin loader fills it; the renderers and bitmaps only read these three fields.
class LColorizer : public virtual LRefCountedObject
{
public:
    enum ColorType : int32_t
    {
        SolidFill = 0,
        LinearGradient = 1,
        RadialGradient = 2,
    };

    static RCPtr<LColorizer> Create(int32_t colorType, const RGBAColor& color,
                                    const RGBAColor& gradientEndColor)
    {
        return RCPtr<LColorizer>(new LColorizer(colorType, color, gradientEndColor));
    }

    int32_t GetColorType() const { return m_colorType; }
    const RGBAColor& GetColor() const { return m_color; }
    const RGBAColor& GetGradientEndColor() const { return m_gradientEndColor; }

    void SetColorType(int32_t colorType) { m_colorType = colorType; }
    void SetColor(const RGBAColor& color) { m_color = color; }
    void SetGradientEndColor(const RGBAColor& color) { m_gradientEndColor = color; }

protected:
    LColorizer(int32_t colorType, const RGBAColor& color, const RGBAColor& gradientEndColor)
        : m_colorType(colorType), m_color(color), m_gradientEndColor(gradientEndColor)
    {
    }

private:
    int32_t m_colorType;
    RGBAColor m_color;
    RGBAColor m_gradientEndColor;
};

} // namespace VX
