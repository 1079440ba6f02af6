#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Renderer/Bitmap.h"
#include "VXFramework/Renderer/Colorizer.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

class LRenderer;
class LVisualPartDescriptor;

// The drawable form of one skin Part: an image cut from a picture, a flat colour, or a tinted
// picture, fitted into a rectangle by Stretch, Tile or Center. One exists per Part, shared by every
// look that docks it; hit testing asks it for the colour under a point.
class LVisualPart : public virtual LRefCountedObject
{
public:
    // None without an image.
    static RCPtr<LVisualPart> Create(const String& name, const RCPtr<LBitmap>& image, int32_t resizeType,
                                     const RCPtr<LColorizer>& colorizer, float alphaModifier,
                                     const RCPtr<LBitmap>& mask);
    static RCPtr<LVisualPart> Create(const String& name, const RCPtr<LColorizer>& colorizer,
                                     const PointT<int32_t>& size, int32_t resizeType, float alphaModifier,
                                     const RCPtr<LBitmap>& mask);

    // Draws into (0, 0, size); the caller has placed the origin and the clip.
    virtual VXRESULT Draw(const RCPtr<LRenderer>& renderer, const PointT<float>& size) const;
    // Packed ARGB at the part's own size; transparent white outside it. A part that cannot say (a
    // gradient without picture) answers transparent: hit tests run on every pointer move.
    uint32_t GetColorAtPoint(const PointT<int32_t>& point) const;
    // Packed ARGB where the part is drawn into a rectangle of the target size.
    uint32_t GetColorAtPoint(const PointT<float>& point, const PointT<float>& target) const;
    // The descriptor that caches this part; the cache's reference counts as internal. The owner
    // itself is not counted: a counted link back would make a cycle that nothing breaks once the
    // skin lets the descriptor go.
    void SetOwner(LVisualPartDescriptor* owner);
    VXRESULT ReleaseInternalReferences() override;

    const String& GetName() const { return m_name; }
    const RCPtr<LBitmap>& GetBitmap() const { return m_bitmap; }
    const RCPtr<LColorizer>& GetColorizer() const { return m_colorizer; }
    float GetAlphaModifier() const { return m_alphaModifier; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetResizeType() const { return m_resizeType; }
    // The colorizer's colour with its alpha times the modifier.
    RGBAColor GetFlatColor() const;

private:
    LVisualPart(const String& name, const RCPtr<LBitmap>& bitmap, const PointT<int32_t>& size,
                int32_t resizeType, const RCPtr<LColorizer>& colorizer, float alphaModifier,
                const RCPtr<LBitmap>& mask);

    String m_name;
    RCPtr<LBitmap> m_bitmap;
    int32_t m_width;
    int32_t m_height;
    int32_t m_resizeType;
    RCPtr<LColorizer> m_colorizer;
    float m_alphaModifier;
    RCPtr<LBitmap> m_mask;
    LVisualPartDescriptor* m_owner = nullptr;
};

} // namespace VX
