#include "presets/DesktopLauncher.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace DesktopLauncher
{
bool launchDetached(const juce::StringArray& arguments)
{
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    // Everything the children use is made before fork: a host is multi-threaded, so between fork
    // and exec only async-signal-safe calls are allowed (no allocation, no locks).
    std::vector<std::string> storage;
    for (auto& a : arguments)
        storage.emplace_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    // A pipe reports whether exec worked: it closes on exec, or carries one byte on failure.
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0)
        return false;

    const pid_t child = fork();
    if (child < 0)
    {
        close(status[0]);
        close(status[1]);
        return false;
    }

    if (child == 0)
    {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0)
        {
            execvp(argv[0], argv.data());
            const char failed = 1;
            [[maybe_unused]] auto written = write(status[1], &failed, 1);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }

    close(status[1]);
    int childStatus = 0;
    while (waitpid(child, &childStatus, 0) < 0 && errno == EINTR)
    {
    }

    char failed = 0;
    ssize_t got;
    while ((got = read(status[0], &failed, 1)) < 0 && errno == EINTR)
    {
    }
    close(status[0]);

    return WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0 && got == 0;
}
} // namespace DesktopLauncher
