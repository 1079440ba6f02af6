#pragma once

#include <string>

namespace VX
{

// Whether the space-separated extension list names the extension as a whole word. An empty name,
// or one with a space, is never found.
bool HasGLExtension(const std::string& extensions, const std::string& name);

// The current context's extensions, space-separated.
std::string GetGLExtensions();

} // namespace VX
