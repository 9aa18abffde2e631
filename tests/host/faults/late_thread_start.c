// Preloaded into a host: a thread that the plug-in's own code creates (pthread_create called from an
// object whose path holds DELAY_OBJ, "ZARN-Quendel-7" by default) begins START_DELAY_MS (600 by
// default) milliseconds late, as on a loaded machine that does not run it at once. The plug-in's
// std::threads (its folder walker and reading worker) are created by the C++ library, not by the
// plug-in's object: each names itself "Quendel..." first thing, and waits as long there.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
typedef int (*setname_fn)(pthread_t, const char*);

struct late_start
{
    void* (*body)(void*);
    void* argument;
    long ms;
};

static long start_delay_ms(void)
{
    const char* setting = getenv("START_DELAY_MS");
    return setting != NULL ? atol(setting) : 600;
}

static void wait_ms(long ms)
{
    const struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}

static void* start_late(void* p)
{
    const struct late_start start = *(struct late_start*)p;
    free(p);
    // A thread the system has not run yet cannot act on a cancel either: the wait is no
    // cancellation point.
    int previous;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    wait_ms(start.ms);
    pthread_setcancelstate(previous, &previous);
    return start.body(start.argument);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument)
{
    static create_fn real;
    if (real == NULL)
        real = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
    const char* object = getenv("DELAY_OBJ");
    if (object == NULL)
        object = "ZARN-Quendel-7";
    Dl_info caller;
    if (dladdr(__builtin_return_address(0), &caller) != 0 && caller.dli_fname != NULL &&
        strstr(caller.dli_fname, object) != NULL)
    {
        struct late_start* start = malloc(sizeof *start);
        if (start != NULL)
        {
            start->body = body;
            start->argument = argument;
            start->ms = start_delay_ms();
            return real(thread, attributes, start_late, start);
        }
    }
    return real(thread, attributes, body, argument);
}

int pthread_setname_np(pthread_t thread, const char* name)
{
    static setname_fn real;
    if (real == NULL)
        real = (setname_fn)dlsym(RTLD_NEXT, "pthread_setname_np");
    const int result = real(thread, name);
    if (pthread_equal(thread, pthread_self()) && strncmp(name, "Quendel", 7) == 0)
        wait_ms(start_delay_ms());
    return result;
}
