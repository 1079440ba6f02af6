#include "VXFramework/Application/PointParam.h"

namespace VX
{

StringT<char16_t, char> LPointParam::ToString() const
{
    return StringT<char16_t, char>::FromFormat(u"point(%d, %d)", int(x), int(y));
}

} // namespace VX
