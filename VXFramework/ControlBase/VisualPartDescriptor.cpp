/*
 * Holds the two factories for part descriptors: one builds from an image rectangle and takes its
 * width and height from it, the other builds from a colorizer with a given size and no image. Each
 * returns null when its source is missing. Otherwise it fills a new descriptor field by field
 * through the protected default constructor and returns it as an RCPtr.
 */
#include "VXFramework/ControlBase/VisualPartDescriptor.h"

namespace VX
{

RCPtr<LVisualPartDescriptor> LVisualPartDescriptor::CreateFromImage(const String& name, const ImageSourceRect& image,
                                                                    int32_t resizeType,
                                                                    const RCPtr<LColorizer>& colorizer,
                                                                    float colorizerAlphaMod,
                                                                    const ImageSourceRect& mask)
{
    // An image part needs an image; without one the result is null.
    if (!image.HasImage())
        return nullptr;
    const RCPtr<LVisualPartDescriptor> part(new LVisualPartDescriptor());
    part->m_name = name;
    part->m_imageSource = image;
    // The size is copied from the rectangle, so it cannot differ from the image.
    part->m_width = image.width;
    part->m_height = image.height;
    part->m_resizeType = resizeType;
    part->m_colorizer = colorizer;
    part->m_colorizerAlphaMod = colorizerAlphaMod;
    part->m_maskSource = mask;
    return part;
}

RCPtr<LVisualPartDescriptor> LVisualPartDescriptor::CreateFromColorizer(const String& name,
                                                                        const RCPtr<LColorizer>& colorizer,
                                                                        int32_t width, int32_t height,
                                                                        int32_t resizeType, float colorizerAlphaMod,
                                                                        const ImageSourceRect& mask)
{
    // A colorizer part is nothing without its colorizer.
    if (!colorizer)
        return nullptr;
    const RCPtr<LVisualPartDescriptor> part(new LVisualPartDescriptor());
    // m_imageSource is left at its default, so this descriptor carries no image.
    part->m_name = name;
    part->m_width = width;
    part->m_height = height;
    part->m_resizeType = resizeType;
    part->m_colorizer = colorizer;
    part->m_colorizerAlphaMod = colorizerAlphaMod;
    part->m_maskSource = mask;
    return part;
}

} // namespace VX
