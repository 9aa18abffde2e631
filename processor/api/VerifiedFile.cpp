#include "processor/api/VerifiedFile.h"

#include "processor/api/FileDescriptor.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace VerifiedFile
{
namespace
{
// Works in the folder that `folder` (a descriptor, also one opened with O_PATH) holds.
int removeAbandonedIn(int folder);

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

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True for exactly the names createTemporary gives (toHexString writes lower-case digits without
// leading zeros, at most 16 of them for 64 bits).
bool isTemporaryName(const char* name)
{
    const auto prefixLength = std::strlen(temporaryPrefix);
    if (std::strncmp(name, temporaryPrefix, prefixLength) != 0)
        return false;
    const char* const digits = name + prefixLength;
    const auto count = std::strspn(digits, "0123456789abcdef");
    return count >= 1 && count <= 16 && digits[count] == '\0';
}

// Takes a lock on the whole file without waiting; fails (EAGAIN) while another holds one that
// conflicts. Locks of the open file, not of the process: another instance in the same process
// opens the file anew, so its lock and a cleaner's exclude each other too (and a cleaner's close
// of its own descriptor does not drop a writer's lock, as it would a process's).
int lockWholeFile(int fd, short type)
{
    struct flock lock
    {
    };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A new hidden file in `folder`, opened for writing and locked until its descriptor closes: the
// lock tells removeAbandonedTemporaries that a writer is still at work. Its name is short whatever
// the target's name is: a target's name may already use all the bytes a name can have.
int createTemporary(int folder, mode_t mode, std::string& name)
{
    auto& random = juce::Random::getSystemRandom();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        name = temporaryPrefix + juce::String::toHexString(random.nextInt64()).toStdString();
        const int fd =
            ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0)
        {
            if (errno != EEXIST)
                return fd;
            continue;
        }
        if (lockWholeFile(fd, F_WRLCK) != 0 && (errno == EAGAIN || errno == EACCES))
        {
            // A cleaner took the file between its creation and the lock, and removes it.
            ::close(fd);
            continue;
        }
        // A file system without locks leaves the file unlocked (and the cleaner, which cannot
        // lock it either, leaves it alone). Still named by the path: a cleaner may have removed it
        // just before the lock.
        struct stat opened
        {
        }, named{};
        if (::fstat(fd, &opened) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(opened, named))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Makes the rename itself last: without it a crash soon after can bring back the old name.
void syncFolder(int folder)
{
    const FileDescriptor opened(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.fd >= 0)
        (void)::fsync(opened.fd);
}

bool moveWithoutReplacing(int folder, const std::string& from, const std::string& to)
{
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a hard link never replaces anything either.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0)
        return false;
    ::unlinkat(folder, from.c_str(), 0);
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
    const auto finalPath =
        options.replaceExisting && options.followLinks ? resolvedPath(target) : requested.toStdString();
    if (finalPath.empty())
        return false;
    // The folder is resolved once: the checks, the temporary file, the rename, the flush and the
    // clearing all happen in the folder this descriptor holds, whatever is renamed meanwhile. O_PATH
    // needs no right to read it: a folder that may only be written into still is.
    const FileDescriptor folder(::open(folderOf(finalPath).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return false;
    return writeInto(folder.fd, nameOf(finalPath), bytes, numBytes, options);
}

bool writeInto(int folder, const std::string& name, const void* bytes, size_t numBytes,
               const Options& options)
{
    if (name.empty())
    {
        errno = EISDIR;
        return false;
    }
    if (name.find('/') != std::string::npos)
    {
        errno = EINVAL;
        return false;
    }

    struct stat existing
    {
    };
    const bool exists = ::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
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
    // The temporary file stays locked through the rename (a second descriptor of the same open
    // file), so that no cleaner takes it between the checked close and the rename.
    const FileDescriptor lockHolder(::fcntl(out.fd, F_DUPFD_CLOEXEC, 0));
    ok = out.close() && ok;
    ok = ok && (options.replaceExisting ? ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0
                                        : moveWithoutReplacing(folder, temporary, name));
    if (!ok)
    {
        const int cause = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        errno = cause;
        return false;
    }
    if (options.flushEach)
        syncFolder(folder);
    // A folder written into is a folder where an earlier write may have been killed.
    (void)removeAbandonedIn(folder);
    return true;
}

int removeAbandonedTemporaries(const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    if (path.empty())
        return 0;
    const FileDescriptor opened(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return opened.fd < 0 ? 0 : removeAbandonedIn(opened.fd);
}

int openFolderBelow(int top, const std::string& below, bool create)
{
    FileDescriptor folder(::openat(top, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string::size_type start = 0;
    while (folder.fd >= 0 && start < below.size())
    {
        auto end = below.find('/', start);
        if (end == std::string::npos)
            end = below.size();
        const auto name = below.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
        {
            errno = EINVAL;
            return -1;
        }
        // O_DIRECTORY fails on a link when O_NOFOLLOW leaves it unresolved, also with O_PATH, which
        // needs no right to read the folder.
        const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(folder.fd, name.c_str(), flags);
        // A folder that another process makes first is as good as one's own; whatever else it
        // puts there, the open finds.
        if (next < 0 && errno == ENOENT && create &&
            (::mkdirat(folder.fd, name.c_str(), 0777) == 0 || errno == EEXIST))
            next = ::openat(folder.fd, name.c_str(), flags);
        const int cause = errno;
        folder.close();
        folder.fd = next;
        errno = cause;
    }
    const int opened = folder.fd;
    folder.fd = -1;
    return opened;
}

int removeAbandonedTemporariesBelow(int top, const std::string& below)
{
    const FileDescriptor folder(openFolderBelow(top, below, false));
    return folder.fd < 0 ? 0 : removeAbandonedIn(folder.fd);
}

namespace
{
int removeAbandonedIn(int folder)
{
    // The listing reads through a descriptor of its own (the folder's may be O_PATH), opened from
    // the folder's descriptor, not by a path that could lead elsewhere by now.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return 0;
    DIR* const dir = ::fdopendir(listing);
    if (dir == nullptr)
    {
        ::close(listing);
        return 0;
    }
    std::vector<std::string> candidates;
    for (int read = 0; read < maxEntriesLookedAt; ++read)
    {
        const auto* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        if (isTemporaryName(entry->d_name))
            candidates.emplace_back(entry->d_name);
    }
    ::closedir(dir);

    int removed = 0;
    const auto now = std::time(nullptr);
    for (const auto& candidate : candidates)
    {
        // Without following a link, and without waiting on a FIFO put there.
        const FileDescriptor file(
            ::openat(folder, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened
        {
        }, named{};
        if (file.fd < 0 || ::fstat(file.fd, &opened) != 0 || !S_ISREG(opened.st_mode))
            continue;
        if (now - opened.st_mtime < abandonedAfterSeconds)
            continue;
        // A writer holds its lock until the file is renamed or removed; a file system that keeps no
        // locks cannot tell, and its files stay.
        if (lockWholeFile(file.fd, F_RDLCK) != 0)
            continue;
        if (::fstatat(folder, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(opened, named) && ::unlinkat(folder, candidate.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}
} // namespace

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
