#pragma once

#include <mutex>

namespace VX
{

// A re-entrant lock, taken only through MutexLock so that no path leaves it held.
class Mutex
{
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    virtual ~Mutex() = default;

private:
    friend class MutexLock;

    // The guarded sections are a few instructions long (a ring slot, a pool entry), so a
    // contender spins briefly before it sleeps: a sleep and wake-up costs far more than the wait.
    static constexpr int SpinCount = 100;

    void Lock()
    {
        for (int i = 0; i < SpinCount; ++i)
        {
            if (m_mutex.try_lock())
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        m_mutex.lock();
    }

    std::recursive_mutex m_mutex;
};

// Holds a Mutex for the lifetime of the scope.
class MutexLock
{
public:
    explicit MutexLock(Mutex& mutex) : m_mutex(&mutex) { m_mutex->Lock(); }
    explicit MutexLock(Mutex* mutex) : MutexLock(*mutex) {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    ~MutexLock() { m_mutex->m_mutex.unlock(); }

private:
    Mutex* m_mutex;
};

} // namespace VX
