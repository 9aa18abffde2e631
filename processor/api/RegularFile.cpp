#include "processor/api/RegularFile.h"

#include "processor/api/FileDescriptor.h"
#include "processor/api/VerifiedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile
{
namespace
{
// Opens for reading without waiting: a FIFO without a writer opens at once instead of blocking.
int openNonBlocking(const juce::File& file, Links links = Links::follow)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
    {
        errno = ENOENT;
        return -1;
    }
    const int flags =
        O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::refuse ? O_NOFOLLOW : 0);
    int fd;
    while ((fd = ::open(path.toRawUTF8(), flags)) < 0 && errno == EINTR)
    {
    }
    return fd;
}

// Reads from an opened regular file until its end; fails when more than maxBytes arrive (the file
// can grow after its size was looked at).
std::optional<juce::MemoryBlock> readOpened(int fd, const struct stat& info, juce::int64 maxBytes)
{
    if (!S_ISREG(info.st_mode) || (juce::int64)info.st_size > maxBytes)
        return std::nullopt;

    juce::MemoryBlock data;
    data.ensureSize((size_t)info.st_size + 1);
    size_t total = 0;
    for (;;)
    {
        if (total == data.getSize())
            data.ensureSize(total + 65536);
        const auto got = ::read(fd, static_cast<char*>(data.getData()) + total, data.getSize() - total);
        if (got < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        total += (size_t)got;
        if ((juce::int64)total > maxBytes)
            return std::nullopt;
    }
    data.setSize(total);
    return data;
}
} // namespace

Check check(const juce::File& file)
{
    const FileDescriptor opened(openNonBlocking(file));
    if (opened.fd < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Check::missing : Check::unreadable;
    struct stat info
    {
    };
    if (::fstat(opened.fd, &info) != 0)
        return Check::unreadable;
    return S_ISREG(info.st_mode) ? Check::regular : Check::notRegular;
}

std::optional<juce::MemoryBlock> readBytes(const juce::File& file, juce::int64 maxBytes, Links links)
{
    const FileDescriptor opened(openNonBlocking(file, links));
    struct stat info
    {
    };
    if (opened.fd < 0 || ::fstat(opened.fd, &info) != 0)
        return std::nullopt;
    return readOpened(opened.fd, info, maxBytes);
}

std::optional<juce::String> readText(const juce::File& file, juce::int64 maxBytes)
{
    const auto bytes = readBytes(file, maxBytes);
    if (!bytes)
        return std::nullopt;
    return juce::String::createStringFromData(bytes->getData(), (int)bytes->getSize());
}

bool copyTo(const juce::File& source, const juce::File& target, juce::int64 maxBytes)
{
    const FileDescriptor opened(openNonBlocking(source));
    struct stat info
    {
    };
    if (opened.fd < 0 || ::fstat(opened.fd, &info) != 0)
        return false;
    const auto bytes = readOpened(opened.fd, info, maxBytes);
    if (!bytes)
        return false;

    // Whatever appears at the target meanwhile (a file, a link, a FIFO) is never replaced.
    VerifiedFile::Options options;
    options.replaceExisting = false;
    options.newFileMode = (int)(info.st_mode & 07777);
    return VerifiedFile::write(target, *bytes, options);
}

bool replaceContents(const juce::File& file, const void* bytes, size_t numBytes)
{
    // Only a file that is there is replaced; a link is written through to it.
    struct stat info
    {
    };
    if (file.getFullPathName().isEmpty() || ::stat(file.getFullPathName().toRawUTF8(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return false;
    return VerifiedFile::write(file, bytes, numBytes);
}
} // namespace RegularFile
