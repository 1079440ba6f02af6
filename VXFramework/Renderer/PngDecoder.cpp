#include "VXFramework/Renderer/PngDecoder.h"

#include "VXFramework/Platform/PngDecoder.h"

namespace VX
{

namespace
{

// The platform's decoder writes straight into the image; the image's own limits refuse a size
// before its memory is taken.
Platform::PngPixelSink ImageSink(std::unique_ptr<Image>& result)
{
    return [&result](int32_t width, int32_t height) -> uint32_t*
    {
        result = Image::Create(width, height);
        return result ? result->GetPixels() : nullptr;
    };
}

} // namespace

std::unique_ptr<Image> DecodePng(const void* data, size_t size)
{
    std::unique_ptr<Image> result;
    if (!Platform::DecodePng(data, size, ImageSink(result)))
        result.reset();
    return result;
}

std::unique_ptr<Image> DecodePngFile(const std::string& path)
{
    std::unique_ptr<Image> result;
    if (!Platform::DecodePngFile(path, ImageSink(result)))
        result.reset();
    return result;
}

} // namespace VX
