/*
 * Decodes a PNG from memory or from a file with libpng's simplified API into 32-bit pixels in a
 * buffer the caller's sink provides. Each entry point begins the read and hands the png_image to
 * FinishRead. FinishRead checks the size, asks the sink for a buffer, decodes into it and frees
 * the image on every path. The PixelImage overload supplies a sink that enforces MaxPngSide and
 * MaxPngPixels and allocates the pixels. It replaces the caller's image only when decoding
 * succeeds, leaving it empty otherwise.
 */
#include "VXFramework/Platform/PngDecoder.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace VX::Platform
{

namespace
{

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "BGRA bytes are read as one ARGB value");

// Finishes a read begun on image; the sink sees the size before any pixel is decoded.
bool FinishRead(png_image& image, const PngPixelSink& sink)
{
    bool done = false;
    // A row's bytes must fit the stride libpng takes.
    if (image.width > 0 && image.height > 0 && image.width <= uint32_t(INT32_MAX / 4) &&
        image.height <= uint32_t(INT32_MAX))
    {
        // Bytes B, G, R, A per pixel: on this little-endian machine one 32-bit ARGB value, with
        // the alpha left straight.
        image.format = PNG_FORMAT_BGRA;
        // The stride width * 4 cannot overflow: width is at most INT32_MAX / 4, so for example
        // 536870911 gives 2147483644.
        const int32_t width = int32_t(image.width);
        // A missing sink, or a sink that returns null, means no decode and a false result, but the
        // image is still freed below.
        if (uint32_t* pixels = sink ? sink(width, int32_t(image.height)) : nullptr)
            done = png_image_finish_read(&image, nullptr, pixels, width * 4, nullptr) != 0;
    }
    png_image_free(&image);
    return done;
}

} // namespace

bool DecodePng(const void* data, size_t size, const PngPixelSink& sink)
{
    if (!data || size == 0)
        return false;
    png_image image;
    // The simplified API needs a zeroed struct with only the version set before a begin call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
    {
        png_image_free(&image);
        return false;
    }
    return FinishRead(image, sink);
}

bool DecodePngFile(const std::string& path, const PngPixelSink& sink)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
    {
        png_image_free(&image);
        return false;
    }
    return FinishRead(image, sink);
}

bool DecodePng(const void* data, size_t size, PixelImage& image)
{
    // The image is cleared first, so every failure leaves it empty rather than holding older
    // pixels.
    image = PixelImage();
    PixelImage decoded;
    const bool done =
        DecodePng(data, size,
                  [&decoded](int32_t width, int32_t height) -> uint32_t*
                  {
                      // The product is taken in 64 bits, because for example 50000 * 50000 would
                      // overflow int32_t.
                      if (width > MaxPngSide || height > MaxPngSide || int64_t(width) * height > MaxPngPixels)
                          return nullptr;
                      try
                      {
                          // Each pixel starts at zero. A failed allocation returns null, which
                          // FinishRead treats as failure.
                          decoded.pixels.assign(size_t(width) * size_t(height), 0);
                      }
                      catch (const std::bad_alloc&)
                      {
                          return nullptr;
                      }
                      decoded.width = width;
                      decoded.height = height;
                      return decoded.pixels.data();
                  });
    if (done)
        image = std::move(decoded);
    return done;
}

} // namespace VX::Platform
