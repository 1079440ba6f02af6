#include "VXFramework/ObjectBase/EventLock.h"

namespace VX
{

void EventLock::Lock()
{
    if (m_word.exchange(1) == 0)
        return;
    // Mark the lock contended so that the holder's unlock wakes us.
    while (m_word.exchange(2) != 0)
        m_event.Wait(INFINITE);
}

void EventLock::Unlock()
{
    if (m_word.exchange(0) == 2)
        m_event.Set();
}

} // namespace VX
