#include "XvfbServer.h"

#include <csignal>
#include <sys/types.h>

XvfbServer::XvfbServer(bool withWindowManager)
{
    // A display number of our own, well above those of desktops and of other tools (JUCE falls
    // back to ":0" when DISPLAY is unset, so a server there would draw in every test process's
    // windows). A number already taken makes Xvfb exit at once; the next one is tried.
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("quendel-xvfb", "", false);
    folder.createDirectory();
    const auto pidFile = folder.getChildFile("pid");
    juce::Random random;
    for (int attempt = 0; attempt < 20 && display.isEmpty(); ++attempt)
    {
        const int number = 200 + random.nextInt(3800);
        if (juce::File("/tmp/.X" + juce::String(number) + "-lock").exists())
            continue;
        // The shell writes the server's process id, so that it can be stopped cleanly.
        const juce::StringArray command{
            "/bin/sh", "-c", "Xvfb :\"$0\" -screen 0 1600x1200x24 -nolisten tcp & echo $! > \"$1\"; wait",
            juce::String(number), pidFile.getFullPathName()};
        pidFile.deleteFile();
        auto candidate = std::make_unique<juce::ChildProcess>();
        if (!candidate->start(command, 0))
        {
            error = "cannot start Xvfb (install the xvfb package)";
            break;
        }
        const auto socket = juce::File("/tmp/.X11-unix/X" + juce::String(number));
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (juce::Time::getMillisecondCounter() < deadline && candidate->isRunning())
        {
            if (socket.exists() && pidFile.loadFileAsString().trim().getIntValue() > 0)
            {
                pid = pidFile.loadFileAsString().trim().getIntValue();
                display = ":" + juce::String(number);
                process = std::move(candidate);
                break;
            }
            juce::Thread::sleep(20);
        }
        if (display.isEmpty() && candidate != nullptr && candidate->isRunning())
        {
            if (const auto stray = pidFile.loadFileAsString().trim().getIntValue(); stray > 0)
                ::kill((pid_t)stray, SIGTERM);
            candidate->kill();
        }
    }
    folder.deleteRecursively();
    if (display.isEmpty() && error.isEmpty())
        error = "Xvfb did not start on any of the display numbers tried";
    if (display.isNotEmpty() && withWindowManager && !startWindowManager())
        display.clear();
}

bool XvfbServer::startWindowManager()
{
    windowManagerHome = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("quendel-openbox", "", false);
    windowManagerHome.createDirectory();
    // Openbox runs its start-up command once it manages the screen.
    const auto ready = windowManagerHome.getChildFile("ready");
    windowManager = std::make_unique<juce::ChildProcess>();
    const juce::StringArray command{"/usr/bin/env",
                                    "DISPLAY=" + display,
                                    "HOME=" + windowManagerHome.getFullPathName(),
                                    "XDG_CONFIG_HOME=" + windowManagerHome.getFullPathName(),
                                    "openbox",
                                    "--startup",
                                    "touch " + ready.getFullPathName().quoted()};
    if (!windowManager->start(command, 0))
    {
        error = "cannot start openbox (install the openbox package)";
        return false;
    }
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (!ready.exists() && windowManager->isRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep(20);
    if (!ready.exists())
        error = "openbox did not start";
    return ready.exists();
}

XvfbServer::~XvfbServer()
{
    if (windowManager != nullptr && windowManager->isRunning())
        windowManager->kill();
    if (windowManagerHome != juce::File())
        windowManagerHome.deleteRecursively();
    if (pid > 0)
        ::kill((pid_t)pid, SIGTERM);
    if (process != nullptr && !process->waitForProcessToFinish(10000))
        process->kill();
}
