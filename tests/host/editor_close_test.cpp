#include <gtest/gtest.h>

#include "EditorSpots.h"
#include "XvfbServer.h"
#include "presets/PresetFolderLister.h"
#include "support/HostProcess.h"
#include "support/TestPaths.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Closing the editor on a loaded machine, where threads are woken and started late and the disk is
// slow: the host opens the built plug-in's editor in a window, waits until it has painted, opens
// the preset browser with a click, and closes the editor while the browser is reading the preset
// folder, with fault injection preloaded that makes threads late as such a machine does
// (tests/host/faults), the plug-in's own walker and reading worker included. However late a
// thread of the plug-in is, closing the editor must neither kill it nor free what it still runs
// on, and the reading it was doing stops.
namespace
{
juce::File faultLibrary(const char* name)
{
    return testpaths::buildFolder().getChildFile(juce::String("tests/fault-") + name + ".so");
}

juce::File freshHome(const juce::String& name)
{
    return testpaths::freshFolder("editor-close-" + name);
}

// Where a click opens the preset browser (EditorSpots.h).
juce::String browserButtonSpot()
{
    juce::String spot;
    editorspots::readOffTheEditor(
        [&spot](ZarnComponent& editor, ZarnScalableComponent& panel)
        {
            if (panel.browserButton == nullptr)
                return;
            const auto centre = editorspots::centreIn(editor, *panel.browserButton);
            spot = juce::String(centre.x) + "," + juce::String(centre.y);
        });
    return spot;
}

// The preset files the plug-in's reading worker opened, by the slow disk's log.
int presetsReadByTheWorker(const juce::File& log)
{
    int count = 0;
    juce::StringArray lines;
    lines.addLines(log.loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith(juce::String(PresetFolderLister::readerThreadName) + " ") &&
            line.endsWith(".quendel"))
            ++count;
    return count;
}
} // namespace

TEST(EditorClose, LateThreadsNeitherAbortNorCrashTheHost)
{
    const auto stall = faultLibrary("stall_wakeups");
    const auto lateStart = faultLibrary("late_thread_start");
    const auto slowDisk = faultLibrary("slow_reads");
    for (const auto& library : {stall, lateStart, slowDisk})
        ASSERT_TRUE(library.existsAsFile()) << library.getFullPathName();

    const auto browserButton = browserButtonSpot();
    ASSERT_TRUE(browserButton.isNotEmpty()) << "the browser's button was not found";

    XvfbServer server;
    ASSERT_TRUE(server.isRunning()) << server.getError();

    // Each file the walker and the reading worker open takes this long, so that reading the
    // factory bank's 359 presets takes some four seconds: the browser is still reading when the
    // editor closes, 2.5 seconds after the click, in each of the faults.
    const char* openDelayMs = "10";
    const char* clickToCloseMs = "2500";
    struct Fault
    {
        const char* name;
        const char* stallMs;      // how long a thread named "Pool" or "Quendel..." stays away after a wait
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
            // A fresh home: the first start writes the factory bank, which the browser then reads.
            const auto home = freshHome(format);
            const auto picture = home.getChildFile("editor.png");
            const auto opens = home.getChildFile("opens.log");
            const auto r = hostprocess::runProgram(
                juce::File("/usr/bin/env"),
                {"DISPLAY=" + server.getDisplay(), "HOME=" + home.getFullPathName(),
                 "LD_PRELOAD=" + stall.getFullPathName() + " " + lateStart.getFullPathName() + " " +
                     slowDisk.getFullPathName(),
                 juce::String("STALL_MS=") + fault.stallMs,
                 juce::String("START_DELAY_MS=") + fault.startDelayMs,
                 juce::String("OPEN_DELAY_MS=") + openDelayMs, "OPEN_LOG=" + opens.getFullPathName(),
                 hostprocess::hostExecutable().getFullPathName(), "editor", plugin.getFullPathName(), "--out",
                 picture.getFullPathName(), "--do", "click:" + browserButton, "--settle-ms", clickToCloseMs});
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_EQ(r.value("painted"), "yes") << r.output;
            EXPECT_FALSE(r.output.contains("FATAL")) << r.output;
            // Waited for, however late: none of the plug-in's threads outlives it.
            EXPECT_FALSE(r.value("threads-after-unload").contains("Quendel")) << r.output;

            // The worker was reading the presets when the editor closed, and stopped there.
            const auto presets = home.getChildFile(".nivomark/ZARN-Quendel-7/presets")
                                     .findChildFiles(juce::File::findFiles, true, "*.quendel")
                                     .size();
            const auto read = presetsReadByTheWorker(opens);
            EXPECT_GT(read, 0) << "the browser's reading had not begun";
            EXPECT_LT(read, presets) << "the browser's reading had ended before the editor closed";
            home.deleteRecursively();
        }
}
