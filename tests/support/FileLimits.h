#pragma once

// Disks that fill up, for tests of the program's file writing: a file-size limit of the test's own
// process (each test runs in a process of its own under ctest) and a small tmpfs where the test
// may mount one.

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace filelimits
{
// While alive, no file the process writes can grow past `bytes`: a write beyond fails with EFBIG
// (the signal that would end the process is ignored), as a full disk fails it with ENOSPC.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous);
        struct rlimit limited = previous;
        limited.rlim_cur = bytes;
        active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    bool isActive() const { return active; }

    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    struct rlimit previous
    {
    };
    void (*previousHandler)(int) = SIG_DFL;
    bool active = false;
};

// A tmpfs of `bytes` mounted on a new folder, unmounted and removed with the object. Mounting
// needs the right to (root in the project's CI); isMounted() tells whether it worked.
class ScopedSmallDisk
{
public:
    explicit ScopedSmallDisk(const juce::String& size = "64k")
    {
        folder = juce::File::createTempFile("quendel-disk");
        folder.createDirectory();
        mounted = ::mount("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0,
                          ("size=" + size).toRawUTF8()) == 0;
    }
    ~ScopedSmallDisk()
    {
        if (mounted)
            ::umount2(folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        folder.deleteRecursively(false);
    }
    bool isMounted() const { return mounted; }
    const juce::File& get() const { return folder; }

    // Fills the disk to the last byte with a file named `name`.
    void fill(const juce::String& name = "filler") const
    {
        const int fd = ::open(folder.getChildFile(name).getFullPathName().toRawUTF8(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        char block[4096] = {};
        for (size_t size = sizeof(block); size > 0;)
            if (::write(fd, block, size) <= 0)
                size /= 2;
        ::close(fd);
    }

    ScopedSmallDisk(const ScopedSmallDisk&) = delete;
    ScopedSmallDisk& operator=(const ScopedSmallDisk&) = delete;

private:
    juce::File folder;
    bool mounted = false;
};

// Every file and folder in `folder` (hidden ones too), sorted, with the size of each file: a
// listing that must not change when a write fails.
inline juce::StringArray listing(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFilesAndDirectories))
        names.add(entry.getFile().getRelativePathFrom(folder) + " " + juce::String(entry.getFileSize()));
    names.sort(false);
    return names;
}
} // namespace filelimits
