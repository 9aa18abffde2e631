// JUCE's X11 window as this project patches it (cmake/JuceX11PeerPatch.cmake, cmake/juce-patches/
// juce_linux_Windowing.patch): included by the patched juce_linux_Windowing.cpp inside namespace juce,
// ahead of LinuxComponentPeer, with JUCE's X11 headers already seen.
#pragma once

// X events that a round trip left in Xlib's queue. JUCE dispatches X events when its connection's
// socket becomes readable (the callback it registers with LinuxEventLoop, which a VST3 host's run
// loop calls through JUCE's wrapper), and then everything queued. A round trip made at any other
// time (a timer asking where the focus is, JUCE asking where the pointer is) reads the events that
// came before its reply into Xlib's queue, and the socket does not become readable for those: a
// FocusIn that should hand the keyboard back to the host, or a press, would wait for the next
// event, seconds on an idle desktop. They go to that same callback in a message of their own,
// posted after each round trip of the patched window's own (ScopedXErrorTrap) and from every window's
// vertical blank timer, which catches JUCE's own round trips. Message thread only.
class XEventsLeftInQueue
{
public:
    static void dispatchSoon()
    {
        if (dispatchPosted || !MessageManager::existsAndIsCurrentThread())
            return;

        auto* display = getDisplay();

        if (display == nullptr)
            return;

        {
            XWindowSystemUtilities::ScopedXLock xLock;

            if (X11Symbols::getInstance()->xEventsQueued(display, QueuedAlready) <= 0)
                return;
        }

        dispatchPosted = (new Dispatch())->post();
    }

private:
    struct Dispatch : public CallbackMessage
    {
        // A message dropped unhandled (JUCE shutting down with it queued) lets a later start in
        // the same process post again. One that was delivered cleared the flag as its callback
        // began: the flag may now stand for a message posted during that callback.
        ~Dispatch() override
        {
            if (!delivered)
                dispatchPosted = false;
        }

        void messageCallback() override
        {
            // An event handler may run a modal loop, whose round trips post again.
            delivered = true;
            dispatchPosted = false;

            if (auto* display = getDisplay())
                LinuxEventLoopInternal::invokeEventLoopCallbackForFd(
                    X11Symbols::getInstance()->xConnectionNumber(display));
        }

        bool delivered = false;
    };

    static ::Display* getDisplay()
    {
        auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }

    static inline bool dispatchPosted = false;
};
