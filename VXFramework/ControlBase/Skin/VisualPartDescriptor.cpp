/*
 * Makes part descriptors from an image rectangle or from a colorizer fill, and builds the drawable
 * LVisualPart from one only when it is first asked for. The built part is cached in the mutable
 * m_visualPart and told that this descriptor owns it. The part calls ForgetVisualPart to clear
 * that cache, and the destructor detaches the owner so that the part never points back at a
 * destroyed descriptor.
 */
#include "VXFramework/ControlBase/Skin/VisualPartDescriptor.h"

#include "VXFramework/ControlBase/Control/VisualPart.h"
#include "VXFramework/Renderer/Bitmap.h"

namespace VX
{

RCPtr<LVisualPartDescriptor>
LVisualPartDescriptor::CreateFromImage(const String& name, const ImageSourceRect& image, int32_t resizeType,
                                       const RCPtr<LColorizer>& colorizer, float colorizerAlphaMod,
                                       const ImageSourceRect& mask)
{
    // Without an image there is nothing to cut out, so no descriptor is made. The size is always
    // the image rectangle's.
    if (!image.HasImage())
        return nullptr;
    const RCPtr<LVisualPartDescriptor> part(new LVisualPartDescriptor());
    part->m_name = name;
    part->m_imageSource = image;
    part->m_width = image.width;
    part->m_height = image.height;
    part->m_resizeType = resizeType;
    part->m_colorizer = colorizer;
    part->m_colorizerAlphaMod = colorizerAlphaMod;
    part->m_maskSource = mask;
    return part;
}

RCPtr<LVisualPartDescriptor>
LVisualPartDescriptor::CreateFromColorizer(const String& name, const RCPtr<LColorizer>& colorizer,
                                           int32_t width, int32_t height, int32_t resizeType,
                                           float colorizerAlphaMod, const ImageSourceRect& mask)
{
    // A colorizer part has nothing to draw without its colorizer. Its size comes from the
    // arguments, and m_imageSource stays empty, which later selects the colorizer path.
    if (!colorizer)
        return nullptr;
    const RCPtr<LVisualPartDescriptor> part(new LVisualPartDescriptor());
    part->m_name = name;
    part->m_width = width;
    part->m_height = height;
    part->m_resizeType = resizeType;
    part->m_colorizer = colorizer;
    part->m_colorizerAlphaMod = colorizerAlphaMod;
    part->m_maskSource = mask;
    return part;
}

LVisualPartDescriptor::~LVisualPartDescriptor()
{
    if (m_visualPart)
        m_visualPart->SetOwner(nullptr);
}

const RCPtr<LVisualPart>& LVisualPartDescriptor::GetVisualPartRef() const
{
    if (m_visualPart)
        return m_visualPart;
    // Yields null when the rectangle has no image or the sheet bitmap cannot be got. Otherwise it
    // cuts the rectangle out of the sheet.
    const auto load = [](const ImageSourceRect& source) -> RCPtr<LBitmap>
    {
        if (!source.HasImage())
            return nullptr;
        RCPtr<LBitmap> sheet = LBitmap::GetBitmap(source.file);
        if (!sheet)
            return nullptr;
        return sheet->CreateSubBitmap(source.x, source.y, source.width, source.height);
    };
    // The mask is loaded for both kinds of part; a null result means no mask.
    const RCPtr<LBitmap> mask = load(m_maskSource);
    // Image descriptors pass the loaded sub-bitmap, and colorizer descriptors pass the stored
    // width and height instead.
    if (m_imageSource.HasImage())
        m_visualPart = LVisualPart::Create(m_name, load(m_imageSource), m_resizeType, m_colorizer,
                                           m_colorizerAlphaMod, mask);
    else
        m_visualPart = LVisualPart::Create(m_name, m_colorizer, PointT<int32_t>(m_width, m_height),
                                           m_resizeType, m_colorizerAlphaMod, mask);
    // When creation fails, m_visualPart stays null and the call returns null, so the next call
    // tries to build it again. The const_cast is needed because this method is const.
    if (m_visualPart)
        m_visualPart->SetOwner(const_cast<LVisualPartDescriptor*>(this));
    return m_visualPart;
}

RCPtr<LVisualPart> LVisualPartDescriptor::GetVisualPart() const
{
    // Returns a new RCPtr to the cached part, which the caller can keep beyond the descriptor's
    // own reference.
    return GetVisualPartRef();
}

void LVisualPartDescriptor::ForgetVisualPart(const LVisualPart* part) const
{
    // Clears the cache only when the caller is the cached part, so a call from a part that was
    // already replaced leaves the newer one in place.
    if (m_visualPart.Get() == part)
        m_visualPart = nullptr;
}

} // namespace VX
