#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Graphics/Color.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

// A colour treatment of the skins: a solid fill, or a linear or radial gradient from the colour to
// the end colour. The skin loader fills it (name and gradient geometry included); the renderers and
// bitmaps only read the type and the two colours.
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

    // The skin's maker: a named colorizer with its gradient start and end points.
    static RCPtr<LColorizer> Create(const String& name, int32_t colorType, const RGBAColor& color,
                                    const RGBAColor& gradientEndColor, float gradientStartX,
                                    float gradientStartY, float gradientEndX, float gradientEndY)
    {
        const RCPtr<LColorizer> colorizer(new LColorizer(colorType, color, gradientEndColor));
        colorizer->m_name = name;
        colorizer->m_gradientStartX = gradientStartX;
        colorizer->m_gradientStartY = gradientStartY;
        colorizer->m_gradientEndX = gradientEndX;
        colorizer->m_gradientEndY = gradientEndY;
        return colorizer;
    }

    const String& GetName() const { return m_name; }
    float GetGradientStartX() const { return m_gradientStartX; }
    float GetGradientStartY() const { return m_gradientStartY; }
    float GetGradientEndX() const { return m_gradientEndX; }
    float GetGradientEndY() const { return m_gradientEndY; }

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
    String m_name;
    int32_t m_colorType;
    RGBAColor m_color;
    RGBAColor m_gradientEndColor;
    float m_gradientStartX = 0.0f;
    float m_gradientStartY = 0.0f;
    float m_gradientEndX = 0.0f;
    float m_gradientEndY = 0.0f;
};

} // namespace VX
