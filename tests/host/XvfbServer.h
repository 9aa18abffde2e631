#pragma once

#include <juce_core/juce_core.h>

// A private X server (Xvfb) for tests that open real windows, on a free display number of its
// own, so parallel test processes never collide; it is stopped with the object.
class XvfbServer
{
public:
    // With `withWindowManager`, openbox manages the server's windows, as on a desktop: it frames
    // top-level windows and gives the focus to the one mapped or clicked last. It runs with a home
    // folder of its own.
    explicit XvfbServer(bool withWindowManager = false);
    ~XvfbServer();

    bool isRunning() const { return display.isNotEmpty(); }
    // ":N", for the DISPLAY of programs the test starts.
    juce::String getDisplay() const { return display; }
    // What went wrong when the server did not start.
    juce::String getError() const { return error; }

private:
    bool startWindowManager();

    std::unique_ptr<juce::ChildProcess> process, windowManager;
    juce::File windowManagerHome;
    int pid = 0;
    juce::String display, error;
};
