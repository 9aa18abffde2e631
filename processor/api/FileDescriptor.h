#pragma once

#include <unistd.h>

// A POSIX file descriptor closed at the end of its scope unless closed (and checked) before.
struct FileDescriptor
{
    int fd = -1;
    explicit FileDescriptor(int d) : fd(d) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A close can report a write that failed late (a network file system writes back then).
    bool close()
    {
        const int result = ::close(fd);
        fd = -1;
        return result == 0;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
};
