#include "X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <iostream>

#include <unistd.h>

namespace x11
{
namespace
{
Display* display = nullptr;
std::atomic<int> errors{0};
std::atomic<bool> reportErrors{true};
Window keyWindow = 0;
int keyPresses = 0;
bool passingKeys = false;
Window dialog = 0;

// While the host looks up where the focus is, the windows it walks may be going away (a window
// manager's frame of a closed dialog): those errors are the host's own and not counted.
bool lookingUpFocus = false;
unsigned long lookUpFirstRequest = 0;

int reportError(Display* d, XErrorEvent* event)
{
    if (lookingUpFocus && d == display && event->serial >= lookUpFirstRequest)
        return 0;
    // The first few errors are shown, the rest only counted.
    if (++errors <= 3 && reportErrors)
    {
        char text[256] = {};
        XGetErrorText(d, event->error_code, text, (int)sizeof(text));
        std::cerr << "X error (ignored): " << text << " (request " << (int)event->request_code << ")"
                  << std::endl;
    }
    return 0;
}

// The channel's share of the pixel, at 8 bits.
juce::uint8 channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const auto max = mask >> shift;
    return (juce::uint8)(((pixel & mask) >> shift) * 255 / max);
}
} // namespace

bool open(juce::String& error)
{
    if (display != nullptr)
        return true;
    XSetErrorHandler(reportError);
    display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        error = "cannot connect to the X display \"" +
                juce::SystemStats::getEnvironmentVariable("DISPLAY", {}) +
                "\" (run under Xvfb, e.g. xvfb-run -a)";
        return false;
    }
    for (const char* name : {"WM_PROTOCOLS", "WM_STATE", "WM_DELETE_WINDOW", "_NET_WM_STATE"})
        XInternAtom(display, name, False);
    XSync(display, False);
    return true;
}

void close()
{
    if (display != nullptr)
        XCloseDisplay(display);
    display = nullptr;
}

unsigned long createWindow(int width, int height, const juce::String& title)
{
    if (display == nullptr)
        return 0;
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    const auto window =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, (unsigned)juce::jmax(1, width),
                      (unsigned)juce::jmax(1, height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWEventMask, &attributes);
    XStoreName(display, window, title.toRawUTF8());
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}

void resizeWindow(unsigned long window, int width, int height)
{
    if (display == nullptr || window == 0)
        return;
    XResizeWindow(display, window, (unsigned)juce::jmax(1, width), (unsigned)juce::jmax(1, height));
    XSync(display, False);
}

void destroyWindow(unsigned long window)
{
    if (display == nullptr || window == 0)
        return;
    XDestroyWindow(display, window);
    XSync(display, False);
}

juce::Rectangle<int> windowSize(unsigned long window)
{
    XWindowAttributes attributes{};
    if (display == nullptr || window == 0 || XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    return {attributes.width, attributes.height};
}

juce::Image capture(unsigned long window)
{
    const auto size = windowSize(window);
    if (size.isEmpty())
        return {};

    // The root window's pixels where the window is: on a server without compositing that is what
    // the window and the plug-in's child windows in it show.
    const int screen = DefaultScreen(display);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, RootWindow(display, screen), 0, 0, &x, &y, &child);
    const int width = juce::jmin(size.getWidth(), DisplayWidth(display, screen) - x);
    const int height = juce::jmin(size.getHeight(), DisplayHeight(display, screen) - y);
    if (width <= 0 || height <= 0)
        return {};

    XImage* pixels = XGetImage(display, RootWindow(display, screen), x, y, (unsigned)width, (unsigned)height,
                               AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return {};

    juce::Image image(juce::Image::RGB, width, height, false);
    {
        juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                const auto pixel = XGetPixel(pixels, column, row);
                data.setPixelColour(column, row,
                                    juce::Colour(channel(pixel, pixels->red_mask),
                                                 channel(pixel, pixels->green_mask),
                                                 channel(pixel, pixels->blue_mask)));
            }
    }
    XDestroyImage(pixels);
    return image;
}

namespace
{
// The plug-in's window inside the host's: the innermost window at the middle of the host's (the
// host's own windows around it, such as a container, are not).
Window editorWindowIn(Window window)
{
    const auto size = windowSize(window);
    Window editorWindow = 0;
    for (Window w = window, child = 0;; w = child)
    {
        int x = 0, y = 0;
        if (!XTranslateCoordinates(display, window, w, size.getWidth() / 2, size.getHeight() / 2, &x, &y,
                                   &child) ||
            child == 0)
            break;
        editorWindow = child;
    }
    return editorWindow;
}

// As an XEMBED socket passes a key to the window it embeds: to the window's owner, whatever it selects.
void passKeyOn(XEvent event)
{
    const auto target = editorWindowIn(keyWindow);
    if (target == 0)
        return;
    event.xkey.window = target;
    event.xkey.subwindow = None;
    XSendEvent(display, target, False, NoEventMask, &event);
}
} // namespace

void passKeysToPlugin(bool shouldPass)
{
    passingKeys = shouldPass;
}

void processEvents()
{
    if (display == nullptr)
        return;
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        // Only the watched window's keys are selected; a key another client sends keeps the
        // window it was addressed to (one inside the host's that passed it on), so any counts.
        if ((event.type == KeyPress || event.type == KeyRelease) && keyWindow != 0)
        {
            if (event.type == KeyPress)
                ++keyPresses;
            if (passingKeys)
                passKeyOn(event);
        }
    }
    XFlush(display);
}

void focusAndWatchKeys(unsigned long window)
{
    if (display == nullptr || window == 0)
        return;
    // Each client selects its own events on a window: this adds the host's interest in keys to
    // whatever the window's owner (the host itself or its JUCE) selected on its own connection.
    XSelectInput(display, window, StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask);
    keyWindow = window;
    keyPresses = 0;
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
}

int keyPressesSeen()
{
    processEvents();
    return keyPresses;
}

namespace
{
juce::String focusHolderOf(unsigned long window)
{
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    if (focus == PointerRoot)
    {
        // A window manager that ends hands the keyboard to the pointer's window: say whether one
        // still manages the screen, so that a test that sees this can tell whose doing it was.
        const auto manager =
            XInternAtom(display, ("WM_S" + std::to_string(DefaultScreen(display))).c_str(), False);
        return XGetSelectionOwner(display, manager) != None ? "pointer-root"
                                                            : "pointer-root (no window manager)";
    }
    if (focus == 0)
        return "none";

    // The host's own windows inside its window (a container, the 1x1 window JUCE gives the focus
    // to) are not the editor's.
    const auto editorWindow = editorWindowIn(window);

    std::vector<Window> ancestry;
    for (Window w = focus; w != 0;)
    {
        ancestry.push_back(w);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, w, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            XFree(children);
        w = parent == root ? 0 : parent;
    }
    const auto holds = [&ancestry](Window w)
    { return std::find(ancestry.begin(), ancestry.end(), w) != ancestry.end(); };
    if (editorWindow != 0 && holds(editorWindow))
        return "editor";
    return holds(window) ? "host" : "other";
}
} // namespace

juce::String focusHolder(unsigned long window)
{
    if (display == nullptr)
        return "none";
    lookingUpFocus = true;
    lookUpFirstRequest = NextRequest(display);
    const auto where = focusHolderOf(window);
    XSync(display, False);
    lookingUpFocus = false;
    return where;
}

namespace
{
bool hasXTest()
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display != nullptr && XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
}

void movePointerTo(unsigned long window, int x, int y)
{
    const int screen = DefaultScreen(display);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, RootWindow(display, screen), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, screen, rootX, rootY, CurrentTime);
    XSync(display, False);
}
} // namespace

bool click(unsigned long window, int x, int y)
{
    return drag(window, x, y, x, y);
}

bool drag(unsigned long window, int x, int y, int toX, int toY)
{
    if (!hasXTest())
        return false;
    // From beside the spot, so that the window sees the pointer arrive even if it was there.
    movePointerTo(window, x + 1, y + 1);
    movePointerTo(window, x, y);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    if (toX != x || toY != y)
        for (int step = 1; step <= 4; ++step)
            movePointerTo(window, x + (toX - x) * step / 4, y + (toY - y) * step / 4);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return true;
}

bool clickInPlace()
{
    if (!hasXTest())
        return false;
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return true;
}

bool movePointer(unsigned long window, int x, int y)
{
    if (!hasXTest())
        return false;
    movePointerTo(window, x + 1, y + 1);
    movePointerTo(window, x, y);
    return true;
}

namespace
{
// The mapped top-level windows named "menu", bottom to top.
std::vector<Window> menuWindows()
{
    std::vector<Window> menus;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return menus;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes{};
        XTextProperty name{};
        // JUCE names its windows in UTF-8, which XFetchName does not return.
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && XGetWMName(display, children[i], &name) != 0 &&
            name.value != nullptr)
        {
            if (juce::String::fromUTF8((const char*)name.value, (int)name.nitems) == "menu")
                menus.push_back(children[i]);
            XFree(name.value);
        }
    }
    if (children != nullptr)
        XFree(children);
    return menus;
}

bool waitUntilViewable(Window window, bool viewable)
{
    for (int i = 0; i < 500; ++i)
    {
        XWindowAttributes attributes{};
        const bool mapped =
            XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
        if (mapped == viewable)
            return true;
        juce::Thread::sleep(10);
    }
    return false;
}
} // namespace

int openMenuCount()
{
    return display != nullptr ? (int)menuWindows().size() : 0;
}

bool clickInNewestMenu(int percentX, int percentY)
{
    if (!hasXTest())
        return false;
    const auto menus = menuWindows();
    if (menus.empty())
        return false;
    const auto size = windowSize(menus.back());
    return click(menus.back(), size.getWidth() * percentX / 100, size.getHeight() * percentY / 100);
}

std::optional<double> giveFocusToEditor(unsigned long window, int holdMs, const std::function<void()>& idle)
{
    const auto editorWindow = display != nullptr ? editorWindowIn(window) : 0;
    Display* const holder = editorWindow != 0 ? XOpenDisplay(DisplayString(display)) : nullptr;
    if (holder == nullptr)
        return std::nullopt;
    XGrabServer(holder);
    XSync(holder, False);
    std::atomic<bool> done{false};
    double handedOverAt = 0.0;
    std::thread handOff(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            XSetInputFocus(holder, editorWindow, RevertToParent, CurrentTime);
            XUngrabServer(holder);
            XSync(holder, False);
            handedOverAt = juce::Time::getMillisecondCounterHiRes();
            done = true;
        });
    while (!done)
        idle();
    handOff.join();
    XCloseDisplay(holder);
    return handedOverAt;
}

bool openDialog()
{
    if (display == nullptr || dialog != 0)
        return false;
    const int screen = DefaultScreen(display);
    dialog = XCreateSimpleWindow(display, RootWindow(display, screen), 1300, 900, 240, 120, 0,
                                 BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, dialog, "Unsaved Session");
    XMapRaised(display, dialog);
    XSync(display, False);
    if (!waitUntilViewable(dialog, true))
        return false;
    XSetInputFocus(display, dialog, RevertToParent, CurrentTime);
    XSync(display, False);
    return true;
}

bool closeDialog(unsigned long mainWindow)
{
    if (display == nullptr || dialog == 0)
        return false;
    XDestroyWindow(display, dialog);
    dialog = 0;
    XSync(display, False);
    // A window manager gives the focus to a window of its choice once it has seen the dialog go,
    // which on a loaded machine may come after ours: the focus is given to the main window again
    // until it has stayed there for a while, as a DAW's main window gets it back in the end.
    for (int tries = 0, steady = 0; tries < 100 && steady < 4; ++tries)
    {
        const auto where = focusHolder(mainWindow);
        if (where == "host" || where == "editor")
            ++steady;
        else
        {
            steady = 0;
            XSetInputFocus(display, mainWindow, RevertToParent, CurrentTime);
        }
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool pressKey(const juce::String& keysymName)
{
    if (!hasXTest())
        return false;
    // "ctrl+s": the modifiers are held down around the key.
    std::vector<KeyCode> keys;
    for (const auto& name : juce::StringArray::fromTokens(keysymName, "+", {}))
    {
        const auto lower = name.toLowerCase();
        const auto keysym = lower == "ctrl"    ? XK_Control_L
                            : lower == "shift" ? XK_Shift_L
                            : lower == "alt"   ? XK_Alt_L
                                               : XStringToKeysym(name.toRawUTF8());
        const auto keycode = keysym != NoSymbol ? XKeysymToKeycode(display, keysym) : 0;
        if (keycode == 0)
            return false;
        keys.push_back(keycode);
    }
    for (const auto key : keys)
        XTestFakeKeyEvent(display, key, True, CurrentTime);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        XTestFakeKeyEvent(display, *key, False, CurrentTime);
    XSync(display, False);
    return true;
}

int errorCount()
{
    return errors.load();
}

void countErrorsQuietly()
{
    reportErrors = false;
}

namespace
{
// The process a window belongs to, as its client states it (_NET_WM_PID), or 0.
long processOf(Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* value = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &remaining, &value) == Success &&
        value != nullptr)
    {
        if (format == 32 && items == 1)
            pid = *reinterpret_cast<long*>(value);
        XFree(value);
    }
    return pid;
}

// A shown window titled `title` that another process than the host owns: a top-level window, or
// one a window manager has framed. 0 when there is none.
Window otherProgramsWindow(const juce::String& title)
{
    const long self = (long)::getpid();
    std::vector<Window> candidates;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            candidates.push_back(children[i]);
            Window* framed = nullptr;
            unsigned int framedCount = 0;
            if (XQueryTree(display, children[i], &root, &parent, &framed, &framedCount) != 0 &&
                framed != nullptr)
            {
                candidates.insert(candidates.end(), framed, framed + framedCount);
                XFree(framed);
            }
        }
        if (children != nullptr)
            XFree(children);
    }
    for (const auto window : candidates)
    {
        XWindowAttributes attributes{};
        XTextProperty name{};
        if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable ||
            XGetWMName(display, window, &name) == 0 || name.value == nullptr)
            continue;
        const auto shown = juce::String::fromUTF8((const char*)name.value, (int)name.nitems);
        XFree(name.value);
        const auto pid = processOf(window);
        if (shown == title && pid != 0 && pid != self)
            return window;
    }
    return 0;
}
} // namespace

bool focusOtherProgramsWindow(const juce::String& title, int timeoutMs)
{
    if (display == nullptr)
        return false;
    lookingUpFocus = true; // windows may go while they are walked
    lookUpFirstRequest = NextRequest(display);
    bool focused = false;
    for (int waited = 0; waited < timeoutMs && !focused; waited += 50)
    {
        if (const auto window = otherProgramsWindow(title))
        {
            XRaiseWindow(display, window);
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XSync(display, False);
            Window focus = 0;
            int revertTo = 0;
            XGetInputFocus(display, &focus, &revertTo);
            focused = focus == window;
        }
        if (!focused)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XSync(display, False);
    lookingUpFocus = false;
    return focused;
}

bool awaitOtherProgramsWindowGone(const juce::String& title, int timeoutMs)
{
    if (display == nullptr)
        return false;
    lookingUpFocus = true;
    lookUpFirstRequest = NextRequest(display);
    bool gone = false;
    for (int waited = 0; waited < timeoutMs && !gone; waited += 50)
    {
        gone = otherProgramsWindow(title) == 0;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XSync(display, False);
    lookingUpFocus = false;
    return gone;
}
} // namespace x11
