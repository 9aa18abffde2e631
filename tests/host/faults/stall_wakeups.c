// Preloaded into a host: a thread named "Pool" (JUCE's thread pools) or named by the plug-in itself
// ("Quendel...": its folder walker and its reading worker, std::threads that wait without a time
// limit) stays away STALL_MS (600 by default) milliseconds each time it returns from a condition
// wait, timed or not, as a woken thread does on a loaded machine. The mutex is free during the
// pause and held again afterwards, also when the thread is cancelled meanwhile.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef int (*clock_wait_fn)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
typedef int (*wait_fn)(pthread_cond_t*, pthread_mutex_t*);

static void lock_again(void* mutex)
{
    pthread_mutex_lock((pthread_mutex_t*)mutex);
}

static int is_stalled_thread(void)
{
    char name[16] = "";
    pthread_getname_np(pthread_self(), name, sizeof name);
    return strcmp(name, "Pool") == 0 || strncmp(name, "Quendel", 7) == 0;
}

static void stall(pthread_mutex_t* mutex)
{
    const char* setting = getenv("STALL_MS");
    const long ms = setting != NULL ? atol(setting) : 600;
    if (ms <= 0)
        return;
    pthread_mutex_unlock(mutex);
    pthread_cleanup_push(lock_again, mutex);
    const struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, NULL);
    pthread_cleanup_pop(1);
}

int pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t clock,
                           const struct timespec* until)
{
    static clock_wait_fn real;
    if (real == NULL)
        real = (clock_wait_fn)dlsym(RTLD_NEXT, "pthread_cond_clockwait");
    const int result = real(cond, mutex, clock, until);
    if (is_stalled_thread())
        stall(mutex);
    return result;
}

// std::condition_variable::wait ends here. The current version of the symbol: an unversioned
// look-up would find the old one, which takes another layout of condition variable.
int pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex)
{
    static wait_fn real;
    if (real == NULL)
        real = (wait_fn)dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2");
    const int result = real(cond, mutex);
    if (is_stalled_thread())
        stall(mutex);
    return result;
}
