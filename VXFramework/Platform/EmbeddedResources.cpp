#include "FwEmbed.h"

// Programs that carry resources link their own table (cmake/FwEmbed.cmake), whose definition
// replaces this one. A program without a table finds no "::" images and no icon instead of failing
// to link.
__attribute__((weak)) const FwResource* FwFindResource(std::string_view, std::string_view)
{
    return nullptr;
}
