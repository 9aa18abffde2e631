/*
 * Intercepts the C library's opendir, fdopendir, open, open64, openat and openat64 so that a test
 * can replace a folder with a symbolic link at the moment one of these calls starts. arm stores
 * one target in the shared Armed record under armedLock and sets the atomic isArmed. Each wrapper
 * reads isArmed without the lock first, so calls made while nothing is armed skip path resolution.
 * When the flag is set, the wrapper resolves its argument to an absolute path, and swapIfArmedFor
 * matches that path and swaps before the real function runs.
 */
#include "folder_swap.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace folderswap
{
namespace
{
enum class Moment
{
    listing,
    opening
};

struct Armed
{
    // Chooses whether a listing of exactly the folder or an open of the folder or anything under
    // it triggers the swap.
    Moment at = Moment::listing;
    std::string folder; // real path
    std::string movedTo;
    std::string linkTarget;
    // True only when both the rename and the symlink succeeded.
    bool swapped = false;
};

std::mutex armedLock;
Armed armed;
// Read first, without the lock: most listings of the program happen while nothing is armed.
std::atomic<bool> isArmed{false};

// Returns an empty string when realpath fails, for example for a missing path, and callers treat
// an empty path as no match.
std::string realPathOf(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// The path that `name` opened from `folder` (a descriptor, or AT_FDCWD) names, with every folder on
// the way resolved but not the last name: whether that is a link is the open's own business.
std::string pathFrom(int folder, const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return {};
    std::string path(name);
    // Keeps a lone "/", so that "a/b/" and "a/b" give the same last name.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    const auto last = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string base;
    if (slash != std::string::npos)
    {
        auto above = slash == 0 ? std::string("/") : path.substr(0, slash);
        // For openat(fd, "sub/file"), the relative "sub" is first resolved against the
        // descriptor's folder, so realPathOf gets an absolute path.
        if (above[0] != '/' && folder != AT_FDCWD)
            above = pathFrom(folder, above.c_str());
        base = realPathOf(above);
    }
    else if (folder == AT_FDCWD)
    {
        base = realPathOf(".");
    }
    else
    {
        char resolved[PATH_MAX];
        // readlink writes no terminator, so only `length` bytes are used, and one byte is kept in
        // reserve.
        const auto length =
            ::readlink(("/proc/self/fd/" + std::to_string(folder)).c_str(), resolved, sizeof(resolved) - 1);
        if (length > 0)
            base.assign(resolved, (size_t)length);
    }
    if (base.empty())
        return {};
    // For base "/" and last "tmp" this gives "/tmp" rather than "//tmp".
    return base == "/" ? "/" + last : base + "/" + last;
}

bool isFolderOrInside(const std::string& path, const std::string& folder)
{
    // With folder "/a/b", "/a/b/c" matches, but "/a/bc" does not, because the next character must
    // be a slash.
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

void swapIfArmedFor(const std::string& path, Moment moment)
{
    const std::lock_guard<std::mutex> lock(armedLock);
    // The flag is checked again under the lock, because another thread may have used up the swap
    // since the unlocked check.
    if (!isArmed.load() || armed.at != moment || path.empty())
        return;
    if (moment == Moment::listing ? path != armed.folder : !isFolderOrInside(path, armed.folder))
        return;
    struct stat info
    {
    };
    // lstat does not follow links, so an open made before the folder exists passes without a swap.
    // Once the swap is done, the link in the folder's place also fails this check.
    if (moment == Moment::opening && (::lstat(armed.folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
        return;
    // The flag is cleared before the rename, so each arm allows one attempt even when the rename
    // or the symlink fails.
    isArmed = false;
    armed.swapped = ::rename(armed.folder.c_str(), armed.movedTo.c_str()) == 0 &&
                    ::symlink(armed.linkTarget.c_str(), armed.folder.c_str()) == 0;
}

void swapIfArmedForOpen(int folder, const char* name)
{
    if (isArmed.load())
        swapIfArmedFor(pathFrom(folder, name), Moment::opening);
}

// The mode argument, which open and openat read only when they create a file.
mode_t modeOf(int flags, va_list arguments)
{
    // O_TMPFILE spans more than one bit, so the whole mask is compared. va_arg is read only when a
    // mode was passed.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

template <typename Function> Function* libraryFunction(const char* name)
{
    // RTLD_NEXT finds the next definition after this program's own, so a wrapper calls the
    // library's function instead of itself.
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

void arm(Moment at, const std::string& folder, const std::string& movedTo, const std::string& linkTarget)
{
    const std::lock_guard<std::mutex> lock(armedLock);
    // A folder to be opened may not be there yet.
    armed = {at, at == Moment::listing ? realPathOf(folder) : pathFrom(AT_FDCWD, folder.c_str()), movedTo,
             linkTarget, false};
    // A folder that cannot be resolved leaves nothing armed. Each call replaces the previous
    // target and resets swapped.
    isArmed = !armed.folder.empty();
}
} // namespace

void armAtListing(const std::string& folder, const std::string& movedTo, const std::string& linkTarget)
{
    arm(Moment::listing, folder, movedTo, linkTarget);
}

void armAtOpen(const std::string& folder, const std::string& movedTo, const std::string& linkTarget)
{
    arm(Moment::opening, folder, movedTo, linkTarget);
}

bool hasSwapped()
{
    const std::lock_guard<std::mutex> lock(armedLock);
    return armed.swapped;
}

void disarm()
{
    const std::lock_guard<std::mutex> lock(armedLock);
    // swapped is left as it is, so hasSwapped still reports the last result.
    isArmed = false;
}
} // namespace folderswap

extern "C" DIR* opendir(const char* name)
{
    // The library function is looked up once, at the first call.
    static auto* const library = folderswap::libraryFunction<DIR*(const char*)>("opendir");
    if (folderswap::isArmed.load())
        folderswap::swapIfArmedFor(folderswap::realPathOf(name), folderswap::Moment::listing);
    return library(name);
}

extern "C" DIR* fdopendir(int fd)
{
    static auto* const library = folderswap::libraryFunction<DIR*(int)>("fdopendir");
    if (folderswap::isArmed.load())
    {
        char path[PATH_MAX];
        const auto length =
            ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof(path) - 1);
        if (length > 0)
            folderswap::swapIfArmedFor(std::string(path, (size_t)length), folderswap::Moment::listing);
    }
    return library(fd);
}

extern "C" int open(const char* name, int flags, ...)
{
    static auto* const library = folderswap::libraryFunction<int(const char*, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const auto mode = folderswap::modeOf(flags, arguments);
    va_end(arguments);
    // The swap runs before the real open, so the open finds the link in the folder's place.
    folderswap::swapIfArmedForOpen(AT_FDCWD, name);
    return library(name, flags, mode);
}

extern "C" int open64(const char* name, int flags, ...)
{
    static auto* const library = folderswap::libraryFunction<int(const char*, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const auto mode = folderswap::modeOf(flags, arguments);
    va_end(arguments);
    folderswap::swapIfArmedForOpen(AT_FDCWD, name);
    return library(name, flags, mode);
}

extern "C" int openat(int folder, const char* name, int flags, ...)
{
    static auto* const library = folderswap::libraryFunction<int(int, const char*, int, ...)>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const auto mode = folderswap::modeOf(flags, arguments);
    va_end(arguments);
    folderswap::swapIfArmedForOpen(folder, name);
    return library(folder, name, flags, mode);
}

extern "C" int openat64(int folder, const char* name, int flags, ...)
{
    static auto* const library = folderswap::libraryFunction<int(int, const char*, int, ...)>("openat64");
    va_list arguments;
    va_start(arguments, flags);
    const auto mode = folderswap::modeOf(flags, arguments);
    va_end(arguments);
    folderswap::swapIfArmedForOpen(folder, name);
    return library(folder, name, flags, mode);
}
