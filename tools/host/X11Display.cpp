#include "X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <iostream>

namespace x11
{
namespace
{
Display* display = nullptr;
std::atomic<int> errors{0};
std::atomic<bool> reportErrors{true};

int reportError(Display* d, XErrorEvent* event)
{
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

void processEvents()
{
    if (display == nullptr)
        return;
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
    }
    XFlush(display);
}

int errorCount()
{
    return errors.load();
}

void countErrorsQuietly()
{
    reportErrors = false;
}
} // namespace x11
