#include "VXFramework/Renderer/PngDecoder.h"

#include <png.h>

#include <cstring>

namespace VX
{

namespace
{

// Finishes a read begun on image: the size is checked before any pixel memory is taken.
std::unique_ptr<Image> FinishRead(png_image& image)
{
    std::unique_ptr<Image> result;
    if (Image::IsAcceptableSize(image.width, image.height))
    {
        // Bytes B, G, R, A per pixel: on this little-endian machine one 32-bit ARGB value, with
        // the alpha left straight.
        image.format = PNG_FORMAT_BGRA;
        result = Image::Create(int32_t(image.width), int32_t(image.height));
        if (result &&
            !png_image_finish_read(&image, nullptr, result->GetPixels(), result->GetStride(), nullptr))
            result.reset();
    }
    png_image_free(&image);
    return result;
}

} // namespace

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "BGRA bytes are read as one ARGB value");

std::unique_ptr<Image> DecodePng(const void* data, size_t size)
{
    if (!data || size == 0)
        return nullptr;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
    {
        png_image_free(&image);
        return nullptr;
    }
    return FinishRead(image);
}

std::unique_ptr<Image> DecodePngFile(const std::string& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
    {
        png_image_free(&image);
        return nullptr;
    }
    return FinishRead(image);
}

} // namespace VX
