#pragma once

#include "VXFramework/ControlBase/Control/ImageSourceRect.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Renderer/Colorizer.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

class LVisualPart;

// One Part of the skin: a rectangle of an image, or a colorizer fill of a given size, with how it
// is resized and an optional mask. Looks dock it; the drawable part is built from it on first use.
class LVisualPartDescriptor : public virtual LRefCountedObject
{
public:
    enum ResizeType : int32_t
    {
        Stretch = 0,
        Tile = 1,
        Center = 2,
    };

    // None when image.file is empty; the size is the image rectangle's.
    static RCPtr<LVisualPartDescriptor> CreateFromImage(const String& name, const ImageSourceRect& image,
                                                        int32_t resizeType,
                                                        const RCPtr<LColorizer>& colorizer,
                                                        float colorizerAlphaMod, const ImageSourceRect& mask);
    // None without a colorizer; no image.
    static RCPtr<LVisualPartDescriptor>
    CreateFromColorizer(const String& name, const RCPtr<LColorizer>& colorizer, int32_t width, int32_t height,
                        int32_t resizeType, float colorizerAlphaMod, const ImageSourceRect& mask);

    const String& GetName() const { return m_name; }
    const ImageSourceRect& GetImageSource() const { return m_imageSource; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetResizeType() const { return m_resizeType; }
    const RCPtr<LColorizer>& GetColorizer() const { return m_colorizer; }
    float GetColorizerAlphaMod() const { return m_colorizerAlphaMod; }
    const ImageSourceRect& GetMaskSource() const { return m_maskSource; }

    // The drawable part, built on first use and cached while anything uses it (none when its
    // picture cannot be loaded).
    const RCPtr<LVisualPart>& GetVisualPartRef() const;
    RCPtr<LVisualPart> GetVisualPart() const;
    // Called by the part when only the cache holds it.
    void ForgetVisualPart(const LVisualPart* part) const;
    ~LVisualPartDescriptor() override;

protected:
    LVisualPartDescriptor() = default;

private:
    String m_name;
    ImageSourceRect m_imageSource;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_resizeType = Stretch;
    RCPtr<LColorizer> m_colorizer;
    float m_colorizerAlphaMod = 1.0f;
    ImageSourceRect m_maskSource;
    mutable RCPtr<LVisualPart> m_visualPart;
};

} // namespace VX
