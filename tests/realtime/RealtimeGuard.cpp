/*
 * Replaces the process's allocation functions, pthread_mutex_lock, nanosleep, read, write and open
 * with versions that bump shared atomic counters and record the call's kind while the calling
 * thread is inside a RealtimeScope. Each version then forwards to the C library. Scope depth is
 * kept per thread, so calls from other threads, or made outside any scope, go uncounted. Each
 * RealtimeScope saves and restores the lock-counting flag, so nested scopes must end in the
 * reverse order of their creation.
 */
#include "RealtimeGuard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void __libc_free(void*);
    void* __libc_memalign(size_t, size_t);
}

namespace realtime
{
namespace
{
// Per thread, so a scope counts only its own thread's calls. Nested scopes add to the depth.
thread_local int scopeDepth = 0;
thread_local bool countingLocks = true;
std::atomic<const char*> lastKind{""};

Counters& globalCounters()
{
    // Built on first use, independent of the order in which other files' static objects are
    // initialised.
    static Counters instance;
    return instance;
}

inline bool active()
{
    return scopeDepth > 0;
}

inline void count(std::atomic<int>& counter, const char* kind)
{
    counter.fetch_add(1, std::memory_order_relaxed);
    // Each counted call overwrites the kind, so it names the most recent one.
    lastKind.store(kind, std::memory_order_relaxed);
}

template <typename Fn> Fn next(const char* name)
{
    // RTLD_NEXT finds the next definition after this object, the C library's, rather than the
    // replacement below.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
} // namespace

Counters& counters()
{
    return globalCounters();
}

// The flag in force before this scope is restored on destruction. An inner scope with countLocks
// false therefore leaves the outer scope counting locks again once it ends.
RealtimeScope::RealtimeScope(bool countLocks) : previousCountLocks(countingLocks)
{
    countingLocks = countLocks;
    ++scopeDepth;
}

RealtimeScope::~RealtimeScope()
{
    --scopeDepth;
    countingLocks = previousCountLocks;
}

bool locksCounted()
{
    return scopeDepth > 0 && countingLocks;
}

bool locksCounted();

const char* lastViolation()
{
    return lastKind.load();
}
} // namespace realtime

using realtime::active;

extern "C"
{
    void* malloc(size_t size)
    {
        if (active())
            realtime::count(realtime::counters().allocations, "malloc");
        // Calling malloc here would re-enter this function; the __libc_ entry point reaches the
        // library allocator directly.
        return __libc_malloc(size);
    }

    void* calloc(size_t n, size_t size)
    {
        if (active())
            realtime::count(realtime::counters().allocations, "calloc");
        return __libc_calloc(n, size);
    }

    void* realloc(void* p, size_t size)
    {
        if (active())
            realtime::count(realtime::counters().allocations, "realloc");
        return __libc_realloc(p, size);
    }

    void free(void* p)
    {
        // free(nullptr) does nothing, so it is not counted.
        if (p != nullptr && active())
            realtime::count(realtime::counters().frees, "free");
        __libc_free(p);
    }

    // noexcept, as the C library and <mm_malloc.h> (which SSE intrinsics bring in) declare it.
    int posix_memalign(void** out, size_t alignment, size_t size) noexcept
    {
        if (active())
            realtime::count(realtime::counters().allocations, "posix_memalign");
        *out = __libc_memalign(alignment, size);
        return *out != nullptr ? 0 : 12;
    }

    void* aligned_alloc(size_t alignment, size_t size)
    {
        if (active())
            realtime::count(realtime::counters().allocations, "aligned_alloc");
        return __libc_memalign(alignment, size);
    }

    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        using Fn = int (*)(pthread_mutex_t*);
        // Looked up once, on the first call through this function.
        static Fn real = realtime::next<Fn>("pthread_mutex_lock");
        if (realtime::locksCounted())
            realtime::count(realtime::counters().locks, "pthread_mutex_lock");
        return real(mutex);
    }

    int nanosleep(const struct timespec* request, struct timespec* remaining)
    {
        using Fn = int (*)(const struct timespec*, struct timespec*);
        static Fn real = realtime::next<Fn>("nanosleep");
        if (active())
            realtime::count(realtime::counters().systemCalls, "nanosleep");
        return real(request, remaining);
    }

    ssize_t write(int fd, const void* data, size_t size)
    {
        using Fn = ssize_t (*)(int, const void*, size_t);
        static Fn real = realtime::next<Fn>("write");
        if (active())
            realtime::count(realtime::counters().systemCalls, "write");
        return real(fd, data, size);
    }

    ssize_t read(int fd, void* data, size_t size)
    {
        using Fn = ssize_t (*)(int, void*, size_t);
        static Fn real = realtime::next<Fn>("read");
        if (active())
            realtime::count(realtime::counters().systemCalls, "read");
        return real(fd, data, size);
    }

    int open(const char* path, int flags, ...)
    {
        using Fn = int (*)(const char*, int, ...);
        static Fn real = realtime::next<Fn>("open");
        mode_t mode = 0;
        // The mode argument is passed only with O_CREAT; otherwise there is no variadic argument
        // to read.
        if ((flags & O_CREAT) != 0)
        {
            va_list args;
            va_start(args, flags);
            mode = (mode_t)va_arg(args, int);
            va_end(args);
        }
        if (active())
            realtime::count(realtime::counters().systemCalls, "open");
        return real(path, flags, mode);
    }
}
