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

    // No spinning: a contender sleeps at once, so threads that meet on a lock never burn the
    // time its holder needs; an uncontended lock costs one atomic step either way.
    void Lock() { m_mutex.lock(); }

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
