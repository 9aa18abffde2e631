#include "processor/api/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile
{
namespace
{
// A descriptor closed at the end of its scope.
struct Descriptor
{
    int fd = -1;
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// Opens for reading without waiting: a FIFO without a writer opens at once instead of blocking.
int openNonBlocking(const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
    {
        errno = ENOENT;
        return -1;
    }
    int fd;
    while ((fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) < 0 &&
           errno == EINTR)
    {
    }
    return fd;
}

bool writeAll(int fd, const void* bytes, size_t numBytes)
{
    auto* p = static_cast<const char*>(bytes);
    while (numBytes > 0)
    {
        const auto written = ::write(fd, p, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += written;
        numBytes -= (size_t)written;
    }
    return true;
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
    const Descriptor opened(openNonBlocking(file));
    if (opened.fd < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Check::missing : Check::unreadable;
    struct stat info
    {
    };
    if (::fstat(opened.fd, &info) != 0)
        return Check::unreadable;
    return S_ISREG(info.st_mode) ? Check::regular : Check::notRegular;
}

std::optional<juce::MemoryBlock> readBytes(const juce::File& file, juce::int64 maxBytes)
{
    const Descriptor opened(openNonBlocking(file));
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
    const Descriptor opened(openNonBlocking(source));
    struct stat info
    {
    };
    if (opened.fd < 0 || ::fstat(opened.fd, &info) != 0)
        return false;
    const auto bytes = readOpened(opened.fd, info, maxBytes);
    if (!bytes || target.getFullPathName().isEmpty())
        return false;

    const auto targetPath = target.getFullPathName().toStdString();
    // O_EXCL: whatever appeared at the target meanwhile (a file, a link, a FIFO) is never opened.
    const Descriptor copy(::open(targetPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (copy.fd < 0)
        return false;
    const bool written =
        writeAll(copy.fd, bytes->getData(), bytes->getSize()) && ::fchmod(copy.fd, info.st_mode & 07777) == 0;
    if (!written)
        ::unlink(targetPath.c_str());
    return written;
}

bool replaceContents(const juce::File& file, const void* bytes, size_t numBytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;

    // The file itself at the end of any links: it is replaced, the links keep pointing at it.
    char resolved[PATH_MAX];
    if (::realpath(path.toRawUTF8(), resolved) == nullptr)
        return false;
    const std::string target(resolved);

    struct stat info
    {
    };
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;

    const auto slash = target.rfind('/');
    std::string temporary = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    const Descriptor written(::mkostemp(temporary.data(), O_CLOEXEC));
    if (written.fd < 0)
        return false;

    // The owner first: changing it can clear set-id bits that the mode then puts back. A process
    // that may not give the file away keeps at least the group when it belongs to it.
    if (::fchown(written.fd, info.st_uid, info.st_gid) != 0 &&
        ::fchown(written.fd, (uid_t)-1, info.st_gid) != 0)
    {
        // Neither: the new contents belong to this process's user, as any file it creates.
    }

    const bool ok = writeAll(written.fd, bytes, numBytes) &&
                    ::fchmod(written.fd, info.st_mode & 07777) == 0 &&
                    ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}
} // namespace RegularFile
