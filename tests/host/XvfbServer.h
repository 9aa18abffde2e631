#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// A private X server (Xvfb) for tests that open real windows. Xvfb takes a display number no
// other server holds and reports it back, so parallel test processes never collide, and its files
// live in a folder of its own. It is stopped with the object, and it never outlives the test
// process, however that ends (an abort, a crash, ctest's kill on a time-out).
//
// Create it on the process's main thread: the kernel ends the server when the thread that started
// it ends, not the process, so a server started from a shorter-lived thread would die under the
// test. The constructor refuses any other thread.
class XvfbServer
{
public:
    // With `withWindowManager`, openbox manages the server's windows, as on a desktop: it frames
    // top-level windows and gives the focus to the one mapped or clicked last. It runs with a home
    // folder of its own.
    explicit XvfbServer(bool withWindowManager = false);
    ~XvfbServer();

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool isRunning() const { return display.isNotEmpty(); }
    // ":N", for the DISPLAY of programs the test starts.
    juce::String getDisplay() const { return display; }
    // What went wrong when the server did not start.
    juce::String getError() const { return error; }

    // The processes, while they run (0 when there is none).
    pid_t getServerProcessId() const { return serverPid; }
    pid_t getWindowManagerProcessId() const { return windowManagerPid; }
    // Where the server's files are; gone with the object.
    juce::File getFolder() const { return folder; }

private:
    bool startServer();
    bool startWindowManager();

    juce::File folder; // the logs, openbox's home and its start-up signal
    pid_t serverPid = 0, windowManagerPid = 0;
    juce::String display, error;
};
