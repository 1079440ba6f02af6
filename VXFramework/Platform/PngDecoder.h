#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "VXFramework/Platform/PixelImage.h"

namespace VX::Platform
{

// Where a decoded picture goes: given its size, memory for width * height straight 0xAARRGGBB
// pixels (rows of width, top row first), or null to refuse the size. Asked once, after the header
// is read and before any pixel is decoded.
using PngPixelSink = std::function<uint32_t*(int32_t width, int32_t height)>;

// The largest picture DecodePng into a PixelImage accepts: sizes come from the file's header, so
// they are limited before any memory is taken.
constexpr int32_t MaxPngSide = 32767;
constexpr int64_t MaxPngPixels = int64_t(1) << 26;

// Decodes a whole PNG into the sink's memory. False for anything that is not a whole, valid PNG,
// and when the sink refuses; what the sink gave may then hold part of a picture. Nothing is thrown.
bool DecodePng(const void* data, size_t size, const PngPixelSink& sink);
bool DecodePngFile(const std::string& path, const PngPixelSink& sink);

// The same into a picture within MaxPngSide and MaxPngPixels; on failure the picture is empty.
bool DecodePng(const void* data, size_t size, PixelImage& image);

} // namespace VX::Platform
