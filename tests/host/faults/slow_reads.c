// Preloaded into a host: every file that a thread named by the plug-in itself ("Quendel...": its
// folder walker and its reading worker) opens takes OPEN_DELAY_MS (5 by default) milliseconds, as
// on a slow or busy disk, so that reading a folder of presets takes a while. When OPEN_LOG names a
// file, each such open is added to it as a line: the thread's name, a blank, the path.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef int (*open_fn)(const char*, int, ...);

static open_fn real_open(void)
{
    static open_fn real;
    if (real == NULL)
        real = (open_fn)dlsym(RTLD_NEXT, "open64");
    return real;
}

static void delay_own_thread(const char* path)
{
    char name[16] = "";
    pthread_getname_np(pthread_self(), name, sizeof name);
    if (strncmp(name, "Quendel", 7) != 0)
        return;
    const char* log = getenv("OPEN_LOG");
    if (log != NULL)
    {
        const int fd = real_open()(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            // One write of the whole line: lines of several threads never mix.
            char line[4200];
            const int length = snprintf(line, sizeof line, "%s %s\n", name, path);
            if (length > 0 && (size_t)length < sizeof line)
                (void)!write(fd, line, (size_t)length);
            close(fd);
        }
    }
    const char* setting = getenv("OPEN_DELAY_MS");
    const long ms = setting != NULL ? atol(setting) : 5;
    const struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}

static int open_through(const char* path, int flags, va_list rest)
{
    const mode_t mode = (flags & (O_CREAT | __O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
    delay_own_thread(path);
    return real_open()(path, flags, mode);
}

int open(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = open_through(path, flags, rest);
    va_end(rest);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = open_through(path, flags, rest);
    va_end(rest);
    return fd;
}
