// JUCE's X11 window as this project patches it (cmake/JuceX11PeerPatch.cmake, cmake/juce-patches/
// juce_linux_Windowing.patch): included by the patched juce_linux_Windowing.cpp inside namespace juce,
// ahead of LinuxComponentPeer: what the keyboard of an embedded window (LinuxComponentPeerKeyboard.h) uses.
#pragma once

// A text field that takes typing (TextEditor is JUCE's text input target).
static bool isEditableTextField(Component* c)
{
    auto* target = dynamic_cast<TextInputTarget*>(c);
    return target != nullptr && c->isEnabled() && target->isTextInputActive();
}

// Selects the key events of an embedded window, or stops selecting them (XWindowSystem.cpp).
void juce_selectKeyEventsOfEmbeddedWindow(::Window, int styleFlags, bool selected);

// The host's top-level window that holds `window`: the outermost ancestor a window manager
// manages (it has WM_STATE), or without a window manager the child of the root window; 0 when a
// window on the way is gone. This is the window a window manager gives the host's keyboard to.
static ::Window hostTopLevelWindowHolding(::Display* display, ::Window window)
{
    auto* x = X11Symbols::getInstance();
    const auto root = x->xRootWindow(display, x->xDefaultScreen(display));
    const auto wmState = x->xInternAtom(display, "WM_STATE", True);
    ::Window managed = 0;

    while (window != 0 && window != root)
    {
        if (wmState != None)
        {
            Atom type = None;
            int format = 0;
            unsigned long numItems = 0, bytesLeft = 0;
            unsigned char* data = nullptr;

            if (x->xGetWindowProperty(display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format,
                                      &numItems, &bytesLeft, &data) == Success)
            {
                if (data != nullptr)
                    x->xFree(data);

                if (type != None)
                    managed = window;
            }
        }

        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;

        if (x->xQueryTree(display, window, &rootReturn, &parent, &children, &numChildren) == 0)
            return 0;

        if (children != nullptr)
            x->xFree(children);

        if (parent == root)
            return managed != 0 ? managed : window;

        window = parent;
    }

    return 0;
}

// What LinuxComponentPeer::keyboardIsWithUs last looked up.
struct KeyboardWhereabouts
{
    bool focusLookedUp = false, focusFollowsPointer = false;
    bool pointerWindowLookedUp = false;
    ::Window pointerWindow = 0;
    bool withUs = false;
};
