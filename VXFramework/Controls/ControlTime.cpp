/*
 * Reads the control services' tick and converts the difference of two readings into seconds.
 */
#include "VXFramework/Controls/ControlTime.h"

#include "VXFramework/ControlBase/Control/ControlServices.h"

namespace VX
{

uint32_t GetControlMilliseconds()
{
    return LControlServices::Get().GetMilliseconds();
}

double SecondsBetween(uint32_t earlier, uint32_t later)
{
    // Example: earlier 4294967000, later 296 gives 592 ms, so 0.592 s.
    return static_cast<double>(static_cast<uint32_t>(later - earlier)) / 1000.0;
}

} // namespace VX
