#include "XvfbServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// How long Xvfb and openbox may take to come up on a loaded machine, and to go once asked.
constexpr int xvfbStartTimeoutMs = 60000;
constexpr int xvfbStopTimeoutMs = 10000;

juce::String lastSystemError()
{
    return std::strerror(errno);
}

std::string findExecutable(const char* name)
{
    const char* path = std::getenv("PATH");
    juce::StringArray folders;
    folders.addTokens(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin", ":", "");
    for (const auto& folder : folders)
    {
        const auto candidate = (folder.isEmpty() ? juce::String(".") : folder) + "/" + name;
        if (::access(candidate.toRawUTF8(), X_OK) == 0)
            return candidate.toStdString();
    }
    return {};
}

struct ChildLaunch
{
    std::string program; // a path: the child does not search PATH, which would allocate
    std::vector<std::string> arguments;
    std::vector<std::string> environment; // "NAME=value", in place of ours of that name
    int outputFd = -1;                    // the child's stdout and stderr (/dev/null when -1)
    int passedFd = -1;                    // handed to the child as its descriptor 3
};

// Starts a child tied to this process: the kernel sends it SIGTERM when the calling thread ends,
// so that it goes with us even when we are killed or crash. It gets none of our descriptors but
// its standard ones and `passedFd`. The pid, or -1.
pid_t launchTiedChild(const ChildLaunch& launch)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable(*entry);
        const auto name = variable.substr(0, variable.find('=') + 1);
        bool replaced = false;
        for (const auto& mine : launch.environment)
            replaced = replaced || mine.compare(0, name.size(), name) == 0;
        if (!replaced)
            environment.push_back(variable);
    }
    environment.insert(environment.end(), launch.environment.begin(), launch.environment.end());

    // Everything the child needs is made before the fork: after it, the child may only make
    // async-signal-safe calls, since another thread of ours may have held the allocator's lock.
    std::vector<char*> argv{const_cast<char*>(launch.program.c_str())};
    for (const auto& argument : launch.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    const long openMax = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0)
        return -1;
    const pid_t parent = ::getpid();

    const pid_t child = ::fork();
    if (child == 0)
    {
        // The parent may have died before the signal was asked for: then it never comes.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
            ::_exit(127);
        // exec keeps ignored signals ignored and the mask as it is: the child must hear SIGTERM.
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD})
            ::sigaction(number, &byDefault, nullptr);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);

        const int output = launch.outputFd >= 0 ? launch.outputFd : devNull;
        if (::dup2(devNull, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0)
            ::_exit(127);
        int firstClosed = 3;
        if (launch.passedFd >= 0)
        {
            // dup2 onto itself would keep close-on-exec set.
            const bool moved =
                launch.passedFd == 3 ? ::fcntl(3, F_SETFD, 0) == 0 : ::dup2(launch.passedFd, 3) == 3;
            if (!moved)
                ::_exit(127);
            firstClosed = 4;
        }
        if (::close_range((unsigned)firstClosed, ~0U, 0) != 0)
            for (int fd = firstClosed; fd < openMax; ++fd)
                ::close(fd);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(devNull);
    return child;
}

// Whether the child `pid` has ended, reaping it if so.
bool reapedWithin(pid_t pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const auto result = ::waitpid(pid, nullptr, WNOHANG);
        if (result == pid || (result < 0 && errno != EINTR))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        juce::Thread::sleep(10);
    }
}

// Asks the child to end and reaps it; one that stays is killed if `killIfItStays`, or else kept
// in `pid` for a later try.
void stopChild(pid_t& pid, bool killIfItStays)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (!reapedWithin(pid, xvfbStopTimeoutMs))
    {
        if (!killIfItStays)
            return;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    }
    pid = 0;
}

bool hasEnded(pid_t child)
{
    siginfo_t info = {};
    return ::waitid(P_PID, (id_t)child, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

// The first line written to `fd`, without its newline: empty if the writers closed it first, the
// child ended, or the time ran out. Leaves the child unreaped.
juce::String readFirstLine(int fd, pid_t child, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    while (std::chrono::steady_clock::now() < deadline)
    {
        pollfd ready = {fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, 200);
        if (polled < 0 && errno != EINTR)
            break;
        if (polled > 0)
        {
            char buffer[64];
            const auto count = ::read(fd, buffer, sizeof(buffer));
            if (count < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (count <= 0)
                break;
            line.append(buffer, (size_t)count);
            if (const auto end = line.find('\n'); end != std::string::npos)
                return juce::String(line.substr(0, end));
        }
        // A FIFO with no writer yet reports nothing: a child that died before writing is seen here.
        else if (hasEnded(child))
            break;
    }
    return {};
}

int openLog(const juce::File& file)
{
    return ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

juce::String logTail(const juce::File& file)
{
    auto lines = juce::StringArray::fromLines(file.loadFileAsString().trim());
    lines.removeRange(0, lines.size() - 8);
    return lines.joinIntoString("\n");
}
} // namespace

XvfbServer::XvfbServer(bool withWindowManager)
{
    if (::gettid() != ::getpid())
    {
        error = "XvfbServer started off the main thread: it would end with that thread";
        return;
    }
    // A folder no other server can be given, whichever process makes one at the same moment.
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("quendel-xvfb-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        error = "cannot make the server's folder: " + lastSystemError();
        return;
    }
    folder = juce::File(pattern);
    if (startServer() && withWindowManager && !startWindowManager())
        display.clear();
}

bool XvfbServer::startServer()
{
    const auto xvfb = findExecutable("Xvfb");
    if (xvfb.empty())
    {
        error = "cannot find Xvfb (install the xvfb package)";
        return false;
    }
    // Xvfb writes the display it took to the pipe once it accepts connections. Without -noreset a
    // server whose last client left resets, and a host that connects meanwhile is turned away.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
    {
        error = "cannot make a pipe for Xvfb: " + lastSystemError();
        return false;
    }
    const auto log = folder.getChildFile("xvfb.log");
    const int logFd = openLog(log);
    serverPid =
        launchTiedChild({xvfb,
                         {"-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"},
                         {},
                         logFd,
                         pipe[1]});
    const auto launchError = lastSystemError();
    ::close(pipe[1]);
    if (logFd >= 0)
        ::close(logFd);
    if (serverPid <= 0)
    {
        serverPid = 0;
        ::close(pipe[0]);
        error = "cannot start Xvfb: " + launchError;
        return false;
    }
    const auto number = readFirstLine(pipe[0], serverPid, xvfbStartTimeoutMs).trim();
    ::close(pipe[0]);
    if (number.isNotEmpty() && number.containsOnly("0123456789"))
    {
        display = ":" + number;
        return true;
    }
    stopChild(serverPid, true);
    error = "Xvfb reported no display:\n" + logTail(log);
    return false;
}

bool XvfbServer::startWindowManager()
{
    const auto openbox = findExecutable("openbox");
    if (openbox.empty())
    {
        error = "cannot find openbox (install the openbox package)";
        return false;
    }
    const auto home = folder.getChildFile("openbox-home");
    home.createDirectory();
    // Openbox runs its start-up command once it manages the screen; the command writes to a FIFO
    // that no one else's openbox can reach.
    const auto ready = folder.getChildFile("openbox-ready");
    if (::mkfifo(ready.getFullPathName().toRawUTF8(), 0600) != 0)
    {
        error = "cannot make openbox's FIFO: " + lastSystemError();
        return false;
    }
    const int readyFd = ::open(ready.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (readyFd < 0)
    {
        error = "cannot open openbox's FIFO: " + lastSystemError();
        return false;
    }
    const auto log = folder.getChildFile("openbox.log");
    const int logFd = openLog(log);
    windowManagerPid = launchTiedChild(
        {openbox,
         {"--startup", "sh -c \"echo ready > '" + ready.getFullPathName().toStdString() + "'\""},
         {("DISPLAY=" + display).toStdString(), ("HOME=" + home.getFullPathName()).toStdString(),
          ("XDG_CONFIG_HOME=" + home.getFullPathName()).toStdString()},
         logFd});
    const auto launchError = lastSystemError();
    if (logFd >= 0)
        ::close(logFd);
    if (windowManagerPid <= 0)
    {
        windowManagerPid = 0;
        ::close(readyFd);
        error = "cannot start openbox: " + launchError;
        return false;
    }
    const auto line = readFirstLine(readyFd, windowManagerPid, xvfbStartTimeoutMs);
    ::close(readyFd);
    if (line == "ready")
        return true;
    stopChild(windowManagerPid, false);
    error = "openbox did not start:\n" + logTail(log);
    return false;
}

XvfbServer::~XvfbServer()
{
    // Openbox first, so that it does not see its display vanish under it. One that stays ends
    // anyway once the server is gone, and is reaped then.
    stopChild(windowManagerPid, false);
    stopChild(serverPid, true);
    if (windowManagerPid > 0 && reapedWithin(windowManagerPid, xvfbStopTimeoutMs))
        windowManagerPid = 0;
    if (folder != juce::File())
        folder.deleteRecursively();
}
