#include "processor/api/VerifiedFile.h"

#include "processor/api/FileDescriptor.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace VerifiedFile
{
namespace
{
bool writeAll(int fd, const char* p, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write(fd, p, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
        {
            errno = EIO;
            return false;
        }
        p += written;
        numBytes -= (size_t)written;
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A new hidden file in `folder`, opened for writing. Its name is short whatever the target's name
// is: a target's name may already use all the bytes a name can have.
int createTemporary(const std::string& folder, mode_t mode, std::string& path)
{
    auto& random = juce::Random::getSystemRandom();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        path = folder + (folder.back() == '/' ? "" : "/") + temporaryPrefix +
               juce::String::toHexString(random.nextInt64()).toStdString();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Makes the rename itself last: without it a crash soon after can bring back the old name.
void syncFolder(const std::string& folder)
{
    const FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.fd >= 0)
        (void)::fsync(opened.fd);
}

bool moveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a hard link never replaces anything either.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}
} // namespace

std::string resolvedPath(const juce::File& target)
{
    std::string path = target.getFullPathName().toStdString();
    if (path.empty())
        return {};
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char link[PATH_MAX];
        const auto length = ::readlink(path.c_str(), link, sizeof(link) - 1);
        if (length <= 0)
            return {};
        const std::string next(link, (size_t)length);
        path = next.front() == '/' ? next : folderOf(path) + "/" + next;
    }
    errno = ELOOP;
    return {};
}

bool write(const juce::File& target, const void* bytes, size_t numBytes, const Options& options)
{
    const auto requested = target.getFullPathName();
    if (requested.isEmpty())
    {
        errno = ENOENT;
        return false;
    }
    const auto finalPath = options.replaceExisting ? resolvedPath(target) : requested.toStdString();
    if (finalPath.empty())
        return false;

    struct stat existing
    {
    };
    const bool exists = ::lstat(finalPath.c_str(), &existing) == 0;
    if (exists && !options.replaceExisting)
    {
        errno = EEXIST;
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode))
    {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return false;
    }

    const auto folder = folderOf(finalPath);
    std::string temporary;
    // A new file's mode is left to open(), which takes the umask off.
    const mode_t createMode =
        exists ? (mode_t)0600 : (options.newFileMode >= 0 ? (mode_t)options.newFileMode : (mode_t)0666);
    FileDescriptor out(createTemporary(folder, createMode, temporary));
    if (out.fd < 0)
        return false;

    bool ok = true;
    if (exists)
    {
        // The owner first: changing it can clear set-id bits that the mode then puts back. A
        // process that may not give the file away keeps at least the group when it belongs to it.
        if (::fchown(out.fd, existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(out.fd, (uid_t)-1, existing.st_gid) != 0)
        {
            // Neither: the new contents belong to this process's user, as any file it creates.
        }
        ok = ::fchmod(out.fd, existing.st_mode & 07777) == 0;
    }
    else if (options.newFileMode >= 0)
    {
        ok = ::fchmod(out.fd, (mode_t)options.newFileMode & 07777) == 0;
    }

    struct stat written
    {
    };
    ok = ok && writeAll(out.fd, static_cast<const char*>(bytes), numBytes) &&
         (!options.flushEach || ::fsync(out.fd) == 0) && ::fstat(out.fd, &written) == 0;
    if (ok && (size_t)written.st_size != numBytes)
    {
        errno = EIO;
        ok = false;
    }
    ok = out.close() && ok;
    ok = ok && (options.replaceExisting ? ::rename(temporary.c_str(), finalPath.c_str()) == 0
                                        : moveWithoutReplacing(temporary, finalPath));
    if (!ok)
    {
        const int cause = errno;
        ::unlink(temporary.c_str());
        errno = cause;
        return false;
    }
    if (options.flushEach)
        syncFolder(folder);
    return true;
}

bool syncFileSystemOf(const juce::File& folder)
{
    const FileDescriptor opened(
        ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return opened.fd >= 0 && ::syncfs(opened.fd) == 0;
}

bool write(const juce::File& target, const juce::MemoryBlock& bytes, const Options& options)
{
    return write(target, bytes.getData(), bytes.getSize(), options);
}

bool writeText(const juce::File& target, const juce::String& text, const Options& options)
{
    return write(target, text.toRawUTF8(), text.getNumBytesAsUTF8(), options);
}

bool writeTextWithCrLf(const juce::File& target, const juce::String& text, const Options& options)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText(text, false, false, "\r\n");
    return write(target, bytes.getData(), bytes.getDataSize(), options);
}
} // namespace VerifiedFile
