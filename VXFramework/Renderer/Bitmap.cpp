/*
 * Loads named bitmaps, which are either embedded resources starting with "::" or PNG files, and
 * keeps them in a process-wide cache keyed by the upper-cased name. A cached bitmap holds an
 * internal reference until ReleaseInternalReferences removes it. Sub-bitmaps own no pixels: each
 * holds a rectangle and a parent that owns the image. Colourising works on a clone and tints its
 * pixels in place.
 */
#include "VXFramework/Renderer/Bitmap.h"

#include "FwEmbed.h"
#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Renderer/BitmapData.h"
#include "VXFramework/Renderer/Colorizer.h"
#include "VXFramework/Renderer/PngDecoder.h"
#include "VXFramework/Utilities/Storage/Path.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

namespace VX
{

namespace
{

using Cache = std::map<String, RCPtr<LBitmap>>;

// The name cache. It is never destroyed: bitmaps held by static objects are released during the
// program's exit, and each release looks the bitmap up here.
Cache& NameCache()
{
    static Cache* const cache = new Cache();
    return *cache;
}

std::unique_ptr<Image> LoadImage(const String& name)
{
    // For example, "::Icons.Close png" becomes "ICONS_CLOSE_PNG": the name is upper-cased, and
    // each '.' and ' ' is replaced by '_'.
    if (name.GetLength() >= 2 && name.GetData()[0] == u':' && name.GetData()[1] == u':')
    {
        String resource = name.Mid(2).ToUpper();
        resource.ReplaceChars(u". ", u'_');
        const StringUTF8 id = resource.ToUTF8();
        const FwResource* found = FwFindResource("GDIPLUS", std::string_view(id.GetData()));
        // A missing or empty resource returns null, so GetBitmap caches nothing and a later call
        // tries the load again.
        if (!found || found->size == 0)
            return nullptr;
        return DecodePng(found->data, found->size);
    }
    return DecodePngFile(ToNativePath(name));
}

bool IsGradient(const LColorizer& colorizer)
{
    // A gradient type whose end colour equals its start colour counts as a solid fill.
    return colorizer.GetColorType() != LColorizer::SolidFill &&
           !(colorizer.GetGradientEndColor() == colorizer.GetColor());
}

// Each step in single precision, the result limited to a byte.
uint32_t TintChannel(uint32_t value, float keep, float add)
{
    // For example, value 200 with keep 0.75 and add 0.25 gives 150 + 63.75 + 0.5 = 214.25, which
    // becomes 214.
    const float v = (float(value) / 255.0f * keep + add) * 255.0f + 0.5f;
    // This test also turns a NaN into 0.
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255u : uint32_t(v);
}

} // namespace

// If the load fails, m_rect keeps its default value, and GetBitmap then drops the object.
LBitmap::LBitmap(const String& name, const String& key) : m_name(name), m_key(key), m_image(LoadImage(name))
{
    if (m_image)
        m_rect = RectT<int32_t>(0, 0, m_image->GetWidth(), m_image->GetHeight());
}

LBitmap::LBitmap(std::unique_ptr<Image> image, const RectT<int32_t>& rect, const RCPtr<LBitmap>& parent)
    : m_rect(rect), m_parent(parent), m_image(std::move(image))
{
}

LBitmap::~LBitmap() = default;

RCPtr<LBitmap> LBitmap::GetBitmap(const String& name)
{
    // Because the key is upper-cased, "a.png" and "A.PNG" share one entry, and the spelling that
    // was loaded first stays in m_name.
    const String key = name.ToUpper();
    Cache& cache = NameCache();
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    RCPtr<LBitmap> bitmap(new LBitmap(name, key));
    if (!bitmap->m_image)
        return nullptr;
    cache.emplace(key, bitmap);
    // This extra reference keeps the bitmap alive while the cache is its only holder.
    bitmap->AddInternalReference();
    return bitmap;
}

bool LBitmap::IsCached(const String& name)
{
    return NameCache().count(name.ToUpper()) != 0;
}

VXRESULT LBitmap::ReleaseInternalReferences()
{
    if (!m_name.IsEmpty())
    {
        Cache& cache = NameCache();
        const auto found = cache.find(m_key);
        // The entry is removed only if it is this object. m_name is emptied first, so a second
        // call skips the lookup.
        if (found != cache.end() && found->second.Get() == this)
        {
            m_name.Empty();
            cache.erase(found);
            RemoveInternalReference();
        }
    }
    return OnlyCallerReferenceLeft();
}

Image* LBitmap::GetImage() const
{
    // A sub-bitmap has no image of its own, so the loop walks up to the first bitmap that owns
    // one.
    for (const LBitmap* b = this; b; b = b->m_parent.Get())
        if (b->m_image)
            return b->m_image.get();
    return nullptr;
}

uintptr_t LBitmap::GetHandle(const ConstRCPtr<LBitmap>& bitmap)
{
    return bitmap ? reinterpret_cast<uintptr_t>(bitmap->GetImage()) : 0;
}

RCPtr<LBitmap> LBitmap::CreateSubBitmap(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    // A width or height below 1 selects the whole rectangle of this bitmap. For example, (5, 5, 0,
    // 10) becomes (0, 0, m_rect.width, m_rect.height).
    if (width <= 0 || height <= 0)
    {
        x = 0;
        y = 0;
        width = m_rect.width;
        height = m_rect.height;
    }
    // The offsets are added in 64 bits and then saturated. For example, a sub at (3, 4) of a
    // bitmap at (10, 10) lands at (13, 14) in the parent's image.
    const RectT<int32_t> rect(SaturateToLong(int64_t(m_rect.x) + x), SaturateToLong(int64_t(m_rect.y) + y),
                              width, height);
    // The parent is the bitmap that owns the pixels, so a sub of a sub points directly at that
    // owner.
    const RCPtr<LBitmap> parent = m_parent ? m_parent : RCPtr<LBitmap>(const_cast<LBitmap*>(this));
    return RCPtr<LBitmap>(new LBitmap(nullptr, rect, parent));
}

RCPtr<LBitmap> LBitmap::Clone() const
{
    Image* image = GetImage();
    // Only the m_rect area is copied, into a new image that starts at the origin and has no
    // parent. If there is no image, the result is an empty bitmap.
    std::unique_ptr<Image> copy = image ? image->Clone(m_rect) : nullptr;
    const RectT<int32_t> rect = copy ? RectT<int32_t>(0, 0, m_rect.width, m_rect.height) : RectT<int32_t>();
    return RCPtr<LBitmap>(new LBitmap(std::move(copy), rect, nullptr));
}

RGBAColor LBitmap::GetPixel(int32_t x, int32_t y) const
{
    Image* image = GetImage();
    if (!image)
        return RGBAColor();
    uint32_t argb = 0;
    // x and y are relative to this bitmap's rectangle. A read that fails returns the default
    // colour.
    if (image->GetPixel(SaturateToLong(int64_t(m_rect.x) + x), SaturateToLong(int64_t(m_rect.y) + y), argb) !=
        GraphicsStatus::Ok)
        return RGBAColor();
    return RGBAColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                     float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
}

RCPtr<LBitmapData> LBitmap::GetBitmapData() const
{
    // A sub-bitmap hands out the data of the bitmap that owns its pixels.
    if (m_parent)
        return m_parent->GetBitmapData();
    return RCPtr<LBitmapData>(new LBitmapData(ConstRCPtr<LBitmap>(this), Image::LockRead));
}

RCPtr<LBitmap> LBitmap::ColorizeBitmap(const ConstRCPtr<LColorizer>& colorizer, float amount,
                                       const PointT<int32_t>& size, const ConstRCPtr<LBitmap>& image,
                                       const ConstRCPtr<LBitmap>& mask)
{
    RCPtr<LBitmap> result;
    if (image)
    {
        result = image->Clone();
        if (mask)
            ApplyColorizer(result, colorizer, amount, mask);
    }
    else if (mask)
    {
        result = mask->Clone();
    }
    else
    {
        // With neither an image nor a mask, a new bitmap of the given size is filled instead.
        return CreateColorizedBitmap(colorizer, amount, size);
    }
    ApplyColorizer(result, colorizer, amount);
    return result;
}

RCPtr<LBitmap> LBitmap::CreateColorizedBitmap(const ConstRCPtr<LColorizer>& colorizer, float amount,
                                              const PointT<int32_t>& size)
{
    if (size.x <= 0 || size.y <= 0)
        VX_THROW(std::runtime_error, "");
    VX_CHECK_POINTER(colorizer, "colorizer");
    if (IsGradient(*colorizer))
        return CreateGradientFilledBitmap(size, colorizer->GetColor(), colorizer->GetGradientEndColor(),
                                          colorizer->GetColorType() == LColorizer::RadialGradient);
    RGBAColor color = colorizer->GetColor();
    // For example, alpha 0.8 with amount 0.5 gives a fill alpha of 0.4.
    color.alpha *= amount;
    return CreateFilledBitmap(size, color);
}

RCPtr<LBitmap> LBitmap::CreateFilledBitmap(const PointT<int32_t>& size, const RGBAColor& color)
{
    // Sizes beyond the image limits come from data and are refused like sizes below 1.
    std::unique_ptr<Image> image = Image::Create(size.x, size.y);
    if (!image)
        VX_THROW(std::runtime_error, "");
    // Every pixel gets the same ARGB value, and the pixel count is computed in size_t.
    std::fill_n(image->GetPixels(), size_t(size.x) * size_t(size.y), color.ToARGB());
    const RectT<int32_t> rect(0, 0, size.x, size.y);
    return RCPtr<LBitmap>(new LBitmap(std::move(image), rect, nullptr));
}

RCPtr<LBitmap> LBitmap::CreateGradientFilledBitmap(const PointT<int32_t>&, const RGBAColor&, const RGBAColor&,
                                                   bool)
{
    VX_THROW(std::domain_error, "");
}

void LBitmap::ApplyColorizer(const RCPtr<LBitmap>& bitmap, const ConstRCPtr<LColorizer>& colorizer,
                             float amount)
{
    if (!bitmap || !colorizer)
        VX_THROW(std::runtime_error, "");
    if (IsGradient(*colorizer))
    {
        CreateColorizedBitmap(colorizer, amount, PointT<int32_t>(bitmap->GetWidth(), bitmap->GetHeight()));
        return;
    }
    const RGBAColor& color = colorizer->GetColor();
    // The share of the colour: limited to 0..1, so amounts from the skins outside that range
    // cannot push a channel beyond a byte.
    float c = color.alpha * amount;
    // For example, alpha 1 with amount 1.5 clamps c to 1, so keep becomes 0 and every pixel takes
    // the colour exactly.
    c = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
    // Each channel becomes channel * keep + colour * c, and alpha stays unchanged.
    const float keep = 1.0f - c;
    const float r = color.red * c;
    const float g = color.green * c;
    const float b = color.blue * c;

    Image* image = bitmap->GetImage();
    Image::LockedBits bits;
    // A missing image or a failed lock raises an error before any pixel changes.
    if (!image || image->LockBits(bitmap->GetRect(), Image::LockReadWrite, bits) != GraphicsStatus::Ok)
        VX_THROW(std::runtime_error, "");
    for (int32_t y = 0; y < bits.height; ++y)
    {
        // Rows are addressed by stride in bytes, which can be larger than width * 4.
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(bits.scan0) +
                                                    size_t(y) * size_t(bits.stride));
        for (int32_t x = 0; x < bits.width; ++x)
        {
            const uint32_t p = row[x];
            // The alpha byte is copied through unchanged, and only the three colour channels are
            // tinted.
            row[x] = (p & 0xFF000000u) | TintChannel((p >> 16) & 0xFF, keep, r) << 16 |
                     TintChannel((p >> 8) & 0xFF, keep, g) << 8 | TintChannel(p & 0xFF, keep, b);
        }
    }
    // Nothing inside the loop throws, so the lock is always released here.
    image->UnlockBits(bits);
}

void LBitmap::ApplyColorizer(const RCPtr<LBitmap>&, const ConstRCPtr<LColorizer>&, float,
                             const ConstRCPtr<LBitmap>&)
{
    VX_THROW(std::domain_error, "");
}

} // namespace VX
