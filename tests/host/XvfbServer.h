#pragma once

#include <juce_core/juce_core.h>

// A private X server (Xvfb) for tests that open real windows, on a free display number of its
// own, so parallel test processes never collide; it is stopped with the object.
class XvfbServer
{
public:
    XvfbServer();
    ~XvfbServer();

    bool isRunning() const { return display.isNotEmpty(); }
    // ":N", for the DISPLAY of programs the test starts.
    juce::String getDisplay() const { return display; }
    // What went wrong when the server did not start.
    juce::String getError() const { return error; }

private:
    std::unique_ptr<juce::ChildProcess> process;
    int pid = 0;
    juce::String display, error;
};
