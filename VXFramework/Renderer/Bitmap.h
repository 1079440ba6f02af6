#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Renderer/Image.h"
#include "VXFramework/Utilities/Graphics/Color.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>
#include <memory>

namespace VX
{

class LBitmapData;
class LColorizer;

// The framework's image: a rectangle of an Image. Bitmaps come from PNG resources ("::" and the
// file name) or PNG files and are shared by name through a process-wide cache; sub-bitmaps show a
// part of their root bitmap's image, and colorizing makes tinted copies.
class LBitmap : public virtual LRefCountedObject
{
public:
    using String = VX::String;

    // The shared bitmap of the name (letter case ignored), loaded on first use; null when it cannot
    // be loaded (nothing is cached then, so a later call tries again).
    static RCPtr<LBitmap> GetBitmap(const String& name);
    // Loads the name: "::" and a resource name (upper-cased, "." and " " as "_") of type "GDIPLUS",
    // anything else a file path. Without success the bitmap has no image and an empty rectangle.
    LBitmap(const String& name, const String& key);
    ~LBitmap() override;

    // The image this bitmap draws from: its own, else the root bitmap's.
    Image* GetImage() const;
    // The identity of that image, shared by all sub-bitmaps of one image; 0 without one.
    static uintptr_t GetHandle(const ConstRCPtr<LBitmap>& bitmap);

    // A bitmap of the rectangle relative to this one; width or height 0 or less takes the whole of
    // this bitmap. Its parent is the bitmap that owns the image.
    RCPtr<LBitmap> CreateSubBitmap(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // An independent bitmap with a copy of this bitmap's pixels; without image when they cannot be
    // copied.
    RCPtr<LBitmap> Clone() const;
    // The colour of the pixel, each byte divided by 255; all zero (and InvalidParameter on the image)
    // outside the image.
    RGBAColor GetPixel(int32_t x, int32_t y) const;
    // The pixels locked for reading; a sub-bitmap gives its root's data, locked whole.
    RCPtr<LBitmapData> GetBitmapData() const;

    // What a visual part draws: a tinted copy of the image (an image with a mask as well raises), a
    // tinted copy of the mask, or else a fill of the size in the colorizer's colour.
    static RCPtr<LBitmap> ColorizeBitmap(const ConstRCPtr<LColorizer>& colorizer, float amount,
                                         const PointT<int32_t>& size, const ConstRCPtr<LBitmap>& image,
                                         const ConstRCPtr<LBitmap>& mask);
    // A fill of the size in the colour, its alpha times amount; gradients raise (not available).
    static RCPtr<LBitmap> CreateColorizedBitmap(const ConstRCPtr<LColorizer>& colorizer, float amount,
                                                const PointT<int32_t>& size);
    static RCPtr<LBitmap> CreateFilledBitmap(const PointT<int32_t>& size, const RGBAColor& color);
    // Always raises a Domain Error: gradient fills are not available.
    static RCPtr<LBitmap> CreateGradientFilledBitmap(const PointT<int32_t>& size, const RGBAColor& from,
                                                     const RGBAColor& to, bool radial);
    // Tints the bitmap's pixels in place toward the colorizer's colour by its alpha times amount;
    // the alpha of the pixels is kept.
    static void ApplyColorizer(const RCPtr<LBitmap>& bitmap, const ConstRCPtr<LColorizer>& colorizer,
                               float amount);
    // Always raises a Domain Error: masks are not available.
    static void ApplyColorizer(const RCPtr<LBitmap>& bitmap, const ConstRCPtr<LColorizer>& colorizer,
                               float amount, const ConstRCPtr<LBitmap>& mask);

    // Leaves the name cache when only the cache's reference would remain.
    VXRESULT ReleaseInternalReferences() override;

    const RectT<int32_t>& GetRect() const { return m_rect; }
    int32_t GetWidth() const { return m_rect.width; }
    int32_t GetHeight() const { return m_rect.height; }
    const String& GetName() const { return m_name; }
    const RCPtr<LBitmap>& GetParent() const { return m_parent; }

    // Whether the name cache holds the key (the upper-cased name).
    static bool IsCached(const String& name);

private:
    LBitmap(std::unique_ptr<Image> image, const RectT<int32_t>& rect, const RCPtr<LBitmap>& parent);

    RectT<int32_t> m_rect;
    RCPtr<LBitmap> m_parent;
    String m_name;
    String m_key;
    std::unique_ptr<Image> m_image;
};

} // namespace VX
