#include "folder_swap.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace folderswap
{
namespace
{
struct Armed
{
    std::string folder; // real path
    std::string movedTo;
    std::string linkTarget;
    bool swapped = false;
};

std::mutex armedLock;
Armed armed;
// Read first, without the lock: most listings of the program happen while nothing is armed.
std::atomic<bool> isArmed{false};

std::string realPathOf(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

void swapIfArmedFor(const std::string& realPath)
{
    const std::lock_guard<std::mutex> lock(armedLock);
    if (!isArmed.load() || realPath.empty() || realPath != armed.folder)
        return;
    isArmed = false;
    armed.swapped = ::rename(armed.folder.c_str(), armed.movedTo.c_str()) == 0 &&
                    ::symlink(armed.linkTarget.c_str(), armed.folder.c_str()) == 0;
}

template <typename Function> Function* libraryFunction(const char* name)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}
} // namespace

void armAtListing(const std::string& folder, const std::string& movedTo, const std::string& linkTarget)
{
    const std::lock_guard<std::mutex> lock(armedLock);
    armed = {realPathOf(folder), movedTo, linkTarget, false};
    isArmed = !armed.folder.empty();
}

bool hasSwapped()
{
    const std::lock_guard<std::mutex> lock(armedLock);
    return armed.swapped;
}

void disarm()
{
    const std::lock_guard<std::mutex> lock(armedLock);
    isArmed = false;
}
} // namespace folderswap

extern "C" DIR* opendir(const char* name)
{
    static auto* const library = folderswap::libraryFunction<DIR*(const char*)>("opendir");
    if (folderswap::isArmed.load())
        folderswap::swapIfArmedFor(folderswap::realPathOf(name));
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
            folderswap::swapIfArmedFor(std::string(path, (size_t)length));
    }
    return library(fd);
}
