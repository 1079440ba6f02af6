/*
 * Formats the point as text: x 3 and y -7 give "point(3, -7)".
 */
#include "VXFramework/Application/PointParam.h"

namespace VX
{

String LPointParam::ToString() const
{
    return String::FromFormat(u"point(%d, %d)", int(x), int(y));
}

} // namespace VX
