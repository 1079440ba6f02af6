#pragma once

#include "VXFramework/Renderer/Image.h"

#include <cstddef>
#include <memory>
#include <string>

namespace VX
{

// PNG into straight ARGB. Null for anything that is not a whole, valid PNG within the image size
// limits; nothing is thrown.
std::unique_ptr<Image> DecodePng(const void* data, size_t size);
std::unique_ptr<Image> DecodePngFile(const std::string& path);

} // namespace VX
