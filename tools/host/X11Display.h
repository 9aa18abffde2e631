#pragma once

#include <juce_graphics/juce_graphics.h>

// The host's own connection to the X display, for showing a plug-in editor the way a DAW does:
// a top-level window per editor, and a picture of it once it has painted. The X types stay in
// the implementation (their macros clash with JUCE's names); windows are passed as their ids.
namespace x11
{
// Connects to $DISPLAY and prepares the server for JUCE before JUCE connects itself: X errors
// become messages instead of ending the process, and the window-manager atoms JUCE only looks up
// (WM_PROTOCOLS, WM_STATE) exist even on a bare server such as Xvfb with no window manager.
// The connection stays open until close(), which also keeps the atoms alive: a server with no
// clients left may reset and forget them.
bool open(juce::String& error);
void close();

// A top-level window of the given size, mapped, for a plug-in to put its editor into.
unsigned long createWindow(int width, int height, const juce::String& title);
void resizeWindow(unsigned long window, int width, int height);
void destroyWindow(unsigned long window);

// The window's size as the server has it, or an empty rectangle when it does not exist.
juce::Rectangle<int> windowSize(unsigned long window);

// What the window shows on screen (its children included), or an invalid image.
juce::Image capture(unsigned long window);

// Handles the events queued on the host's connection and flushes its requests.
void processEvents();

// How many X errors were reported to the host's connection since open().
int errorCount();

// From now on errors are only counted. Closing an embedded editor races with the host's look-ups
// of the plug-in's windows, which then report windows already gone.
void countErrorsQuietly();
} // namespace x11
