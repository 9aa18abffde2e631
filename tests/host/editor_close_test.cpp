#include <gtest/gtest.h>

#include "XvfbServer.h"
#include "support/HostProcess.h"
#include "support/TestPaths.h"

// Closing the editor on a loaded machine, where threads are woken and started late: the host
// opens the built plug-in's editor in a window, waits until it has painted and closes it, with
// fault injection preloaded that makes threads late as such a machine does
// (tests/host/faults). However late a thread of the plug-in is, closing the editor must neither
// kill it nor free what it still runs on.
namespace
{
juce::File faultLibrary(const char* name)
{
    return testpaths::buildFolder().getChildFile(juce::String("tests/fault-") + name + ".so");
}

juce::File freshHome(const juce::String& name)
{
    auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                    .getNonexistentChildFile("quendel-editor-close-" + name, "", false);
    home.createDirectory();
    return home;
}
} // namespace

TEST(EditorClose, LateThreadsNeitherAbortNorCrashTheHost)
{
    const auto stall = faultLibrary("stall_wakeups");
    const auto lateStart = faultLibrary("late_thread_start");
    ASSERT_TRUE(stall.existsAsFile()) << stall.getFullPathName();
    ASSERT_TRUE(lateStart.existsAsFile()) << lateStart.getFullPathName();

    XvfbServer server;
    ASSERT_TRUE(server.isRunning()) << server.getError();

    struct Fault
    {
        const char* name;
        const char* stallMs;      // how long a thread named "Pool" stays away after a timed wait
        const char* startDelayMs; // how late a thread the plug-in creates begins
    };
    const Fault faults[] = {
        {"woken late", "600", "0"},
        {"started late", "0", "2000"},
    };
    const std::pair<const char*, juce::File> plugins[] = {{"VST3", hostprocess::builtVst3Bundle()},
                                                          {"VST2", hostprocess::builtVst2Library()}};
    for (const auto& [format, plugin] : plugins)
        for (const auto& fault : faults)
        {
            SCOPED_TRACE(juce::String(format) + ", threads " + fault.name);
            // A fresh home: the first start writes the factory bank, which the browser then lists.
            const auto home = freshHome(format);
            const auto picture = home.getChildFile("editor.png");
            const auto r = hostprocess::runProgram(
                juce::File("/usr/bin/env"),
                {"DISPLAY=" + server.getDisplay(), "HOME=" + home.getFullPathName(),
                 "LD_PRELOAD=" + stall.getFullPathName() + " " + lateStart.getFullPathName(),
                 juce::String("STALL_MS=") + fault.stallMs,
                 juce::String("START_DELAY_MS=") + fault.startDelayMs,
                 hostprocess::hostExecutable().getFullPathName(), "editor", plugin.getFullPathName(), "--out",
                 picture.getFullPathName()});
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_EQ(r.value("painted"), "yes") << r.output;
            EXPECT_FALSE(r.output.contains("FATAL")) << r.output;
            home.deleteRecursively();
        }
}
