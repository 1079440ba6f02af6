/*
 * Builds skin parts, draws them, and answers which colour lies under a point. The constructor
 * bakes any tinted picture, mask or non-solid colorizer into a bitmap and then takes the size from
 * that bitmap. The float hit test maps a point in the drawn rectangle back to part pixels by
 * resize type, then defers to the integer hit test. An owning descriptor holds one internal
 * reference, which ReleaseInternalReferences gives back while telling the descriptor.
 */
#include "VXFramework/ControlBase/Control/VisualPart.h"

#include "VXFramework/ControlBase/Skin/VisualPartDescriptor.h"
#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace VX
{

namespace
{

constexpr uint32_t Transparent = 0x00FFFFFFu;
constexpr float Limit23 = 8388608.0f;

int32_t Round(float v)
{
    return DoubleToLong(double(v));
}

// Floors an edge, counting a value a hair below a whole number as that number.
double SnapFloor(double v)
{
    // Example: v = 2.9999999 gives floor(v + 1/8388608) = 3, which is above v, so 3; v = 2.5 gives
    // 2, not above v, so floor(2.5) = 2.
    const double up = std::floor(v + 1.0 / 8388608.0);
    return up > v ? up : std::floor(v);
}

} // namespace

LVisualPart::LVisualPart(const String& name, const RCPtr<LBitmap>& bitmap, const PointT<int32_t>& size,
                         int32_t resizeType, const RCPtr<LColorizer>& colorizer, float alphaModifier,
                         const RCPtr<LBitmap>& mask)
    : m_name(name), m_bitmap(bitmap), m_width(size.x), m_height(size.y), m_resizeType(resizeType),
      m_colorizer(colorizer), m_alphaModifier(alphaModifier), m_mask(mask)
{
    // A solid colour with no picture or mask stays a colorizer and is filled at draw time. Every
    // other tinted case is baked once here, and its bitmap's size then replaces the size argument.
    if (m_colorizer && (m_bitmap || m_mask || m_colorizer->GetColorType() != LColorizer::SolidFill))
        m_bitmap = LBitmap::ColorizeBitmap(m_colorizer, m_alphaModifier, size, m_bitmap, m_mask);
    if (m_bitmap)
    {
        m_width = m_bitmap->GetWidth();
        m_height = m_bitmap->GetHeight();
    }
}

RCPtr<LVisualPart> LVisualPart::Create(const String& name, const RCPtr<LBitmap>& image, int32_t resizeType,
                                       const RCPtr<LColorizer>& colorizer, float alphaModifier,
                                       const RCPtr<LBitmap>& mask)
{
    if (!image)
        return nullptr;
    return RCPtr<LVisualPart>(new LVisualPart(name, image,
                                              PointT<int32_t>(image->GetWidth(), image->GetHeight()),
                                              resizeType, colorizer, alphaModifier, mask));
}

RCPtr<LVisualPart> LVisualPart::Create(const String& name, const RCPtr<LColorizer>& colorizer,
                                       const PointT<int32_t>& size, int32_t resizeType, float alphaModifier,
                                       const RCPtr<LBitmap>& mask)
{
    return RCPtr<LVisualPart>(
        new LVisualPart(name, nullptr, size, resizeType, colorizer, alphaModifier, mask));
}

RGBAColor LVisualPart::GetFlatColor() const
{
    if (!m_colorizer)
        return RGBAColor();
    RGBAColor color = m_colorizer->GetColor();
    color.alpha *= m_alphaModifier;
    return color;
}

VXRESULT LVisualPart::Draw(const RCPtr<LRenderer>& renderer, const PointT<float>& size) const
{
    const PointT<int32_t> target(Round(size.x), Round(size.y));
    if (m_bitmap)
    {
        // A bitmap fills the whole target and the renderer fits it by the resize type; the part's
        // own size plays no role here.
        renderer->DrawBitmap(m_bitmap, RectT<int32_t>(0, 0, target.x, target.y), ResizeType(m_resizeType));
        return S_OK;
    }
    // Reached only for a part built with neither picture nor colorizer.
    if (!m_colorizer)
        VX_THROW(std::runtime_error, "");
    const RGBAColor color = GetFlatColor();
    // Written as a negation so a NaN alpha is skipped as well.
    if (!(color.alpha > 0))
        return S_OK;
    RectT<int32_t> rect(0, 0, target.x, target.y);
    // Centred at the part's own size. Example: target 100 wide, part 40 gives x = (100 - 40) / 2 =
    // 30. The difference is taken in 64 bits and saturated back to 32.
    if (m_resizeType == LVisualPartDescriptor::Center)
        rect = {SaturateToLong((int64_t(target.x) - m_width) / 2),
                SaturateToLong((int64_t(target.y) - m_height) / 2), m_width, m_height};
    renderer->FillRect(rect, color, true);
    return S_OK;
}

uint32_t LVisualPart::GetColorAtPoint(const PointT<int32_t>& point) const
{
    if (point.x < 0 || point.y < 0 || point.x >= m_width || point.y >= m_height)
        return Transparent;
    if (m_bitmap)
        return m_bitmap->GetPixel(point.x, point.y).ToARGB();
    // A gradient is always turned into a bitmap at construction, so only a flat colour is left.
    if (!m_colorizer || m_colorizer->GetColorType() != LColorizer::SolidFill)
        return Transparent;
    return GetFlatColor().ToARGB();
}

uint32_t LVisualPart::GetColorAtPoint(const PointT<float>& point, const PointT<float>& target) const
{
    const float w = std::clamp(float(m_width), -Limit23, Limit23);
    const float h = std::clamp(float(m_height), -Limit23, Limit23);
    const float tw = target.x;
    const float th = target.y;
    if (std::fabs(tw - w) <= 1.1920929e-6f && std::fabs(th - h) <= 1.1920929e-6f)
        return GetColorAtPoint(PointT<int32_t>(Round(point.x), Round(point.y)));
    if (!(point.x >= 0 && point.x < tw && point.y >= 0 && point.y < th))
        return Transparent;
    switch (m_resizeType)
    {
    case LVisualPartDescriptor::Tile:
    {
        // A part narrower than half a pixel has no tile to repeat.
        const int64_t tileW = int64_t(w + 0.5f);
        // Tiles repeat from the origin: with a 10-pixel tile, x = 23.4 truncates to 23 and samples
        // column 3.
        const int64_t tileH = int64_t(h + 0.5f);
        if (tileW <= 0 || tileH <= 0)
            return Transparent;
        return GetColorAtPoint(PointT<int32_t>(int32_t(int64_t(point.x + 0.5f) % tileW),
                                               int32_t(int64_t(point.y + 0.5f) % tileH)));
    }
    case LVisualPartDescriptor::Center:
        // Undoes the centring offset: target 100, part 40, x = 50 samples column 50 - 30 = 20.
        return GetColorAtPoint(PointT<int32_t>(Round(point.x - (tw - w) / 2), Round(point.y - (th - h) / 2)));
    case LVisualPartDescriptor::Stretch:
    {
        const float sx = w / tw;
        const float sy = h / th;
        // Enlarging on both axes: each target point maps to one source pixel by truncation; a part
        // 10 wide in 40, x = 25, gives column 6.
        if (tw >= w && th >= h)
            return GetColorAtPoint(PointT<int32_t>(int32_t(sx * point.x), int32_t(sy * point.y)));
        // Shrinking: the point covers a block at least one pixel wide; a part 100 wide in 25 gives
        // sx = 4, so x = 5 covers columns 20 to 23.
        double x0 = double(sx) * point.x;
        double y0 = double(sy) * point.y;
        double bw = std::max(double(sx), 1.0);
        double bh = std::max(double(sy), 1.0);
        if (bw < 0)
        {
            x0 += bw;
            bw = -bw;
        }
        if (bh < 0)
        {
            y0 += bh;
            bh = -bh;
        }
        const double left = SnapFloor(x0);
        const double top = SnapFloor(y0);
        // The block never reaches beyond the part, however small the target.
        const int64_t right = std::min<int64_t>(int64_t(SnapFloor(x0 + bw)), m_width);
        const int64_t bottom = std::min<int64_t>(int64_t(SnapFloor(y0 + bh)), m_height);
        uint32_t last = Transparent;
        // Scans the block column by column for the first pixel with any alpha, so a mostly clear
        // block still hits. A fully clear block answers its last pixel; an empty block stays
        // transparent.
        for (int64_t x = int64_t(left); x < right; ++x)
            for (int64_t y = int64_t(top); y < bottom; ++y)
            {
                last = GetColorAtPoint(PointT<int32_t>(int32_t(x), int32_t(y)));
                if (last >> 24)
                    return last;
            }
        return last;
    }
    default:
        return Transparent;
    }
}

void LVisualPart::SetOwner(LVisualPartDescriptor* owner)
{
    // Repeating the same owner adds nothing, so the descriptor's single reference is never counted
    // twice.
    if (m_owner == owner)
        return;
    if (m_owner)
        RemoveInternalReference();
    m_owner = owner;
    if (m_owner)
        AddInternalReference();
}

VXRESULT LVisualPart::ReleaseInternalReferences()
{
    if (GetInternalRefCount() <= 0)
        return S_FALSE;
    if (m_owner)
    {
        LVisualPartDescriptor* owner = m_owner;
        RemoveInternalReference();
        // The link is cleared before the owner is told, so a SetOwner(nullptr) made from
        // ForgetVisualPart finds no owner and does not remove the reference a second time.
        m_owner = nullptr;
        owner->ForgetVisualPart(this);
    }
    return S_OK;
}

} // namespace VX
