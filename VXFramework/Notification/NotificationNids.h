#pragma once

namespace VX::Nid
{

// The notification ids the notification layer itself sends. The texts are the ids themselves.

// A queue's idle pass, posted when the queue has run dry.
inline constexpr const char16_t* Idle = u"NID_IDLE";

} // namespace VX::Nid
