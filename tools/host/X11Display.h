#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>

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

// The host's side of the keyboard, as a DAW's window has it. The X input focus goes to the window
// (as a window manager gives it to the active window) and key presses that reach the window,
// from the server or sent by another client, are counted from then on.
void focusAndWatchKeys(unsigned long window);
int keyPressesSeen();

// Where the X input focus is, seen from `window`: "editor" (the plug-in's window that shows the
// editor, or one inside it), "host" (the window itself or another of its windows inside it),
// "pointer-root", "none" or "other".
juce::String focusHolder(unsigned long window);

// Key presses that reach the window are sent on to the plug-in's window inside it as synthetic
// events, as some hosts pass on the keys they have no use for (Ardour, through its XEMBED socket).
void passKeysToPlugin(bool shouldPass);

// A real pointer and keyboard through the XTEST extension; false without it. Positions are in
// `window`'s coordinates; the pointer moves there first, as a user's would.
bool click(unsigned long window, int x, int y);
bool drag(unsigned long window, int x, int y, int toX, int toY);
bool movePointer(unsigned long window, int x, int y);
// A click where the pointer is, without moving it.
bool clickInPlace();
bool pressKey(const juce::String& keysymName);

// The pop-up menus on screen (JUCE names their windows "menu"), and a click at a point of the
// newest one given in hundredths of its width and height; false when none is open.
int openMenuCount();
bool clickInNewestMenu(int percentX, int percentY);

// Hands the X input focus to the plug-in's window inside `window`, as JUCE's hosting does on a
// click under a window manager that asks it to take the focus, while a connection of its own
// holds the server for `holdMs` (the server serves that connection alone meanwhile, as a busy
// server serves other clients first): a plug-in that asks the server anything meanwhile waits, and
// the focus event comes in ahead of its reply. `idle` runs the plug-in meanwhile. Returns when the
// server was let go with the focus given (juce::Time::getMillisecondCounterHiRes), or nothing when
// there is no plug-in's window to give it to.
std::optional<double> giveFocusToEditor(unsigned long window, int holdMs, const std::function<void()>& idle);

// A window of the host's own that takes the keyboard while it is open, as a DAW's dialog does
// ("Unsaved Session"); closing it gives the keyboard back to `mainWindow`, as a window manager
// would. Both wait until the server has done it.
bool openDialog();
bool closeDialog(unsigned long mainWindow);

// A dialog of another program that the plug-in starts (zenity): waits, at most timeoutMs, until a
// window of another process titled `title` is shown, and gives it the keyboard as a window manager
// gives it to a new window. False when none was shown.
bool focusOtherProgramsWindow(const juce::String& title, int timeoutMs);
// Waits, at most timeoutMs, until no window of another process titled `title` is shown.
bool awaitOtherProgramsWindowGone(const juce::String& title, int timeoutMs);

// How many X errors were reported to the host's connection since open().
int errorCount();

// From now on errors are only counted. Closing an embedded editor races with the host's look-ups
// of the plug-in's windows, which then report windows already gone.
void countErrorsQuietly();
} // namespace x11
