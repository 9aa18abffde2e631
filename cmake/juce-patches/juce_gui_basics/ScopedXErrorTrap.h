// JUCE's X11 window as this project patches it (cmake/JuceX11PeerPatch.cmake, cmake/juce-patches/
// juce_linux_Windowing.patch): included by the patched juce_linux_Windowing.cpp inside namespace juce,
// after XEventsLeftInQueue.h. The window's code and XWindowSystem::isFocused trap their errors with it.
#pragma once

// Traps the X errors of JUCE's own connection while it lives; nested traps share the outermost.
class ScopedXErrorTrap
{
public:
    ScopedXErrorTrap()
    {
        if (depth++ == 0 && (display = XWindowSystem::getInstance()->getDisplay()) != nullptr)
            previous = X11Symbols::getInstance()->xSetErrorHandler(trap);
    }

    ~ScopedXErrorTrap()
    {
        if (--depth == 0 && display != nullptr)
        {
            // Errors come back with the replies: a round trip collects the errors of every
            // request made meanwhile before the host's handler is back.
            X11Symbols::getInstance()->xSync(display, False);
            X11Symbols::getInstance()->xSetErrorHandler(previous);
            previous = nullptr;
            XEventsLeftInQueue::dispatchSoon();
        }
    }

private:
    static int trap(::Display* errorDisplay, XErrorEvent* event)
    {
        // An error on another connection (the host's own) still goes to the host's handler.
        if (errorDisplay != display && previous != nullptr)
            return previous(errorDisplay, event);

        return 0;
    }

    static inline int depth = 0;
    static inline ::Display* display = nullptr;
    static inline XErrorHandler previous = nullptr;

    JUCE_DECLARE_NON_COPYABLE(ScopedXErrorTrap)
};
