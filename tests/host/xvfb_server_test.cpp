#include <gtest/gtest.h>

#include "XvfbServer.h"
#include "support/HostProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

// The host tests' X servers: several started at the same moment each take a display of their
// own, and none outlives its owner, neither an object that goes nor a test process that dies
// without cleaning up (an abort, a crash, ctest's kill on a time-out).
namespace
{
juce::File xvfbSocket(const juce::String& display)
{
    return juce::File("/tmp/.X11-unix/X" + display.fromFirstOccurrenceOf(":", false, false));
}

// The process that holds the display now, as its lock file (/tmp/.X<n>-lock) names it; 0 for none.
pid_t displayHolder(const juce::String& display)
{
    const auto lock = juce::File("/tmp/.X" + display.fromFirstOccurrenceOf(":", false, false) + "-lock");
    return (pid_t)lock.loadFileAsString().trim().getIntValue();
}

// Still a running Xvfb or openbox: a zombie, or another program that took the number since, is not.
bool stillRuns(pid_t pid)
{
    const auto proc = juce::File("/proc/" + juce::String(pid));
    const auto status = proc.getChildFile("status").loadFileAsString();
    const auto name = proc.getChildFile("comm").loadFileAsString().trim();
    return (name == "Xvfb" || name == "openbox") && !status.contains("State:\tZ");
}

// Waits (at most `timeoutMs`) for `condition`; whether it came.
template <typename Condition> bool xvfbTestWaitFor(int timeoutMs, Condition condition)
{
    for (int waited = 0; waited < timeoutMs; waited += 50)
    {
        if (condition())
            return true;
        juce::Thread::sleep(50);
    }
    return condition();
}

// Run as a test process of its own: starts a server with openbox, reports it in the meeting folder
// and, once told, dies at once, cleaning up nothing. The servers overlap in time, so that each
// display reported is one taken while the others were held.
constexpr const char* xvfbMeetingVariable = "QUENDEL_XVFB_MEETING";

void startAServerAndDie(const juce::File& meeting)
{
    XvfbServer server(true);
    const juce::StringArray report{
        "home: " + juce::SystemStats::getEnvironmentVariable("HOME", {}),
        "folder: " + server.getFolder().getFullPathName(),
        "display: " + server.getDisplay(),
        "server-pid: " + juce::String(server.getServerProcessId()),
        "window-manager-pid: " + juce::String(server.getWindowManagerProcessId()),
        "error: " + server.getError().replace("\n", " | "),
    };
    // Written whole, then named: the report appears complete or not at all.
    const auto name = juce::String(::getpid());
    const auto draft = meeting.getChildFile(name + ".draft");
    draft.replaceWithText(report.joinIntoString("\n") + "\n");
    draft.moveFileTo(meeting.getChildFile(name + ".report"));
    xvfbTestWaitFor(120000, [&meeting] { return meeting.getChildFile("die").exists(); });
    std::raise(SIGKILL);
}
} // namespace

TEST(XvfbServer, EndsAndIsReapedWithItsObject)
{
    pid_t serverPid = 0, windowManagerPid = 0;
    juce::String display;
    juce::File folder;
    {
        XvfbServer server(true);
        ASSERT_TRUE(server.isRunning()) << server.getError();
        display = server.getDisplay();
        serverPid = server.getServerProcessId();
        windowManagerPid = server.getWindowManagerProcessId();
        folder = server.getFolder();
        // The processes we stop are the server and openbox themselves, children of this process.
        EXPECT_TRUE(stillRuns(serverPid));
        EXPECT_TRUE(stillRuns(windowManagerPid));
        EXPECT_TRUE(xvfbSocket(display).exists());
    }
    // Reaped: neither a running child nor a zombie is left.
    for (const auto pid : {serverPid, windowManagerPid})
    {
        errno = 0;
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << pid;
        EXPECT_EQ(errno, ECHILD) << pid;
    }
    // Its socket is gone. Another test's server may have taken the freed number at once: a socket
    // there then belongs to that server, which holds the display's lock (a server started with
    // -displayfd makes its socket first and takes the lock just after).
    const auto anotherServerHoldsTheDisplay = [&]
    {
        const auto holder = displayHolder(display);
        return holder != serverPid && stillRuns(holder);
    };
    EXPECT_TRUE(xvfbTestWaitFor(10000, [&]
                                { return !xvfbSocket(display).exists() || anotherServerHoldsTheDisplay(); }))
        << display << " still has a socket, held by " << displayHolder(display) << " (ours was " << serverPid
        << ")";
    EXPECT_FALSE(folder.exists());
}

TEST(XvfbServer, ServersOfTestProcessesThatStartTogetherAndDieAreTheirOwnAndGoWithThem)
{
    if (const char* meeting = std::getenv(xvfbMeetingVariable))
    {
        startAServerAndDie(juce::File(meeting));
        return;
    }
    // Test processes of this binary, started at once, each start a server and die.
    const auto meeting =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("xvfb-meeting");
    ASSERT_TRUE(meeting.createDirectory().wasOk());
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto filter = juce::String("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    constexpr int count = 4;
    std::vector<std::unique_ptr<juce::ChildProcess>> processes;
    for (int i = 0; i < count; ++i)
    {
        processes.push_back(std::make_unique<juce::ChildProcess>());
        ASSERT_TRUE(processes.back()->start(
            juce::StringArray{"/usr/bin/env",
                              juce::String(xvfbMeetingVariable) + "=" + meeting.getFullPathName(),
                              self.getFullPathName(), filter},
            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    }
    const auto reports = [&meeting]
    { return meeting.findChildFiles(juce::File::findFiles, false, "*.report"); };
    const auto someEnded = [&processes]
    { return std::any_of(processes.begin(), processes.end(), [](auto& p) { return !p->isRunning(); }); };
    // A server that does not start on a loaded machine within a minute fails the other tests too.
    xvfbTestWaitFor(120000, [&] { return reports().size() == count || someEnded(); });
    meeting.getChildFile("die").create();
    juce::StringArray displays, output;
    juce::Array<pid_t> pids;
    juce::Array<juce::File> leftBehind;
    for (const auto& file : reports())
    {
        const hostprocess::Result r{0, file.loadFileAsString()};
        EXPECT_TRUE(r.value("display").isNotEmpty()) << r.output;
        displays.add(r.value("display"));
        pids.add((pid_t)r.value("server-pid").getIntValue(),
                 (pid_t)r.value("window-manager-pid").getIntValue());
        // What the kill leaves behind that is no process.
        leftBehind.add(juce::File(r.value("home")), juce::File(r.value("folder")));
    }
    for (auto& process : processes)
    {
        // All of its output comes before it dies: nothing it started holds its pipe open.
        output.add(process->readAllProcessOutput());
        process->waitForProcessToFinish(-1);
    }
    EXPECT_EQ(displays.size(), count) << output.joinIntoString("\n");
    pids.removeAllInstancesOf(0);
    EXPECT_EQ(pids.size(), 2 * count);
    auto distinct = displays;
    distinct.removeDuplicates(false);
    EXPECT_EQ(distinct.size(), displays.size()) << displays.joinIntoString(" ");
    // The kernel's signal and the servers' exits are late on a loaded machine.
    EXPECT_TRUE(xvfbTestWaitFor(30000, [&pids] { return std::none_of(pids.begin(), pids.end(), stillRuns); }))
        << "servers or window managers outlived the test process that started them";
    for (const auto pid : pids)
        if (stillRuns(pid))
            ::kill(pid, SIGTERM);
    for (const auto& file : leftBehind)
        if (file.isDirectory())
            file.deleteRecursively();
}
