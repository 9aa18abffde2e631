#pragma once

#include <atomic>
#include <cstddef>

// Counts what a thread does that real-time audio code must not do: heap allocation and release,
// mutex locking and blocking or file system calls. The process's malloc, free, pthread_mutex_lock
// and a few system-call wrappers are replaced (in this test binary only) by versions that count
// while the calling thread is inside a RealtimeScope, then forward to the C library.
namespace realtime
{
struct Counters
{
    std::atomic<int> allocations{0};
    std::atomic<int> frees{0};
    std::atomic<int> locks{0};
    std::atomic<int> systemCalls{0};

    void reset()
    {
        allocations = 0;
        frees = 0;
        locks = 0;
        systemCalls = 0;
    }

    int total() const { return allocations + frees + locks + systemCalls; }
};

Counters& counters();

// While one exists on a thread, that thread's violations are counted (and the first one's kind is
// remembered in lastViolation()).
// countLocks false: the framework's own listener locks around a parameter change are expected, so
// only allocations and system calls count.
class RealtimeScope
{
public:
    explicit RealtimeScope(bool countLocks = true);
    ~RealtimeScope();

private:
    bool previousCountLocks;
};

const char* lastViolation();
} // namespace realtime
