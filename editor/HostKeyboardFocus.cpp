// JUCE declares its X11 helpers (the display connection, the library's entry points) only for
// files that ask for the X headers; this file is compiled alone so that their macros stay here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/HostKeyboardFocus.h"

namespace
{
juce::TextEditor* fieldAround(juce::Component* component)
{
    if (auto* field = dynamic_cast<juce::TextEditor*>(component))
        return field;
    return component != nullptr ? component->findParentComponentOfClass<juce::TextEditor>() : nullptr;
}

// Whether Return ends editing in the field rather than starting a new line.
bool returnEndsEditing(const juce::TextEditor& field)
{
    return !(field.isMultiLine() && field.getReturnKeyStartsNewLine());
}

#if JUCE_LINUX || JUCE_BSD
// The X event type of a key press; JUCE undefines Xlib's macro for it, which clashes with its own class.
constexpr int xKeyPressEvent = 2;

::Display* xDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr && system->isX11Available() ? system->getDisplay() : nullptr;
}

::Window windowOf(const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (::Window)(juce::pointer_sized_uint)peer->getNativeHandle() : 0;
}

::Window parentOf(::Display* display, ::Window window)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (juce::X11Symbols::getInstance()->xQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        juce::X11Symbols::getInstance()->xFree(children);
    return parent;
}

// A window that can take the focus: the X server refuses one that is not on screen.
bool isViewable(::Display* display, ::Window window)
{
    XWindowAttributes attributes{};
    return juce::X11Symbols::getInstance()->xGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// The keysym behind a key as JUCE reports it: JUCE keeps the low byte of X's function-key symbols
// (marking most with its extended-key flag) and reports other keys by their character.
KeySym keysymOf(const juce::KeyPress& key)
{
    const int extendedKeyFlag = juce::KeyPress::F1Key & ~0xff;
    const auto code = key.getKeyCode();
    if ((code & extendedKeyFlag) != 0)
        return (code & ~(extendedKeyFlag | 0xff)) == 0 ? (KeySym)(0xff00 | (code & 0xff)) : NoSymbol;
    for (const int functionKey : {juce::KeyPress::returnKey, juce::KeyPress::escapeKey,
                                  juce::KeyPress::backspaceKey, juce::KeyPress::tabKey})
        if (code == functionKey)
            return (KeySym)(0xff00 | code);
    if (code > 0 && code < 0x100)
        return (KeySym)code;
    // Other characters by Xlib's Unicode keysyms.
    return code > 0 && code < 0x110000 ? (KeySym)(0x01000000 | code) : NoSymbol;
}

unsigned int modifierStateOf(const juce::ModifierKeys& modifiers)
{
    return (modifiers.isShiftDown() ? ShiftMask : 0u) | (modifiers.isCtrlDown() ? ControlMask : 0u) |
           (modifiers.isAltDown() ? Mod1Mask : 0u);
}
#endif
} // namespace

HostKeyboardFocus::HostKeyboardFocus(juce::Component& e) : editor(e)
{
    editor.addMouseListener(this, true);
    juce::Desktop::getInstance().addGlobalMouseListener(&popupPresses);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

HostKeyboardFocus::~HostKeyboardFocus()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    juce::Desktop::getInstance().removeGlobalMouseListener(&popupPresses);
    watchField(nullptr);
    if (windowComponent != nullptr)
        windowComponent->removeKeyListener(this);
    editor.removeMouseListener(this);
}

void HostKeyboardFocus::mouseEnter(const juce::MouseEvent&)
{
    watchWindowKeys();
    rememberHostFocus();
}

void HostKeyboardFocus::mouseMove(const juce::MouseEvent&)
{
    watchWindowKeys();
    rememberHostFocus();
}

// Runs after the pressed component has handled the press (and the window has taken the focus):
// a press on the field being edited keeps the keyboard, any other press ends editing.
void HostKeyboardFocus::mouseDown(const juce::MouseEvent& event)
{
    auto* field = editedField();
    if (field != nullptr && fieldAround(event.eventComponent) == field)
    {
        watchField(field);
        return;
    }
    if (field != nullptr)
        field->giveAwayKeyboardFocus();
    giveFocusBack(false);
}

// A click in a pop-up window of this process (a menu item) has closed it, or will have once the
// pop-up has handled it: then the root window holds the focus that the click gave the pop-up.
void HostKeyboardFocus::PopupPresses::mouseUp(const juce::MouseEvent& event)
{
    auto* peer = event.eventComponent != nullptr ? event.eventComponent->getPeer() : nullptr;
    if (peer == nullptr || peer == owner.editor.getPeer() ||
        (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
        return;
    juce::Component::SafePointer<juce::Component> editor(&owner.editor);
    auto* keeper = &owner;
    juce::MessageManager::callAsync(
        [editor, keeper]
        {
            // The keeper is a part of the editor and lives as long as it does.
            if (editor != nullptr)
                keeper->giveFocusBack(true);
        });
}

void HostKeyboardFocus::mouseUp(const juce::MouseEvent&)
{
    if (editedField() == nullptr)
        giveFocusBack(false);
}

void HostKeyboardFocus::globalFocusChanged(juce::Component*)
{
    watchWindowKeys();
    auto* field = editedField();
    watchField(field);
    if (field == nullptr)
        giveFocusBack(false);
}

bool HostKeyboardFocus::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    if (origin != windowComponent.getComponent())
    {
        // A key of the field being edited: Escape, and Return in a one-line field, end editing
        // once the field (a label's editor, say, which takes back its text on Escape) and its
        // listeners have acted on the key.
        const bool ends =
            key == juce::KeyPress::escapeKey ||
            (key == juce::KeyPress::returnKey && watchedField != nullptr && returnEndsEditing(*watchedField));
        if (ends)
        {
            juce::Component::SafePointer<juce::TextEditor> field(watchedField);
            juce::MessageManager::callAsync(
                [field]
                {
                    if (field != nullptr && field->hasKeyboardFocus(true))
                        field->giveAwayKeyboardFocus();
                });
        }
        return false;
    }
    // Nothing in the editor used the key: it was meant for the host.
    passKeyToHost(key);
    return true;
}

juce::TextEditor* HostKeyboardFocus::editedField() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || !editor.isParentOf(focused))
        return nullptr;
    return fieldAround(focused);
}

void HostKeyboardFocus::watchField(juce::TextEditor* field)
{
    if (watchedField == field)
        return;
    if (watchedField != nullptr)
        watchedField->removeKeyListener(this);
    watchedField = field;
    if (field != nullptr)
        field->addKeyListener(this);
}

void HostKeyboardFocus::watchWindowKeys()
{
    auto* outermost = editor.getTopLevelComponent();
    if (windowComponent == outermost)
        return;
    if (windowComponent != nullptr)
        windowComponent->removeKeyListener(this);
    windowComponent = outermost;
    outermost->addKeyListener(this);
}

#if JUCE_LINUX || JUCE_BSD
void HostKeyboardFocus::rememberHostFocus()
{
    auto* display = xDisplay();
    const auto own = windowOf(editor);
    if (display == nullptr || own == 0)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window focus = 0;
    int revertTo = 0;
    auto* x = juce::X11Symbols::getInstance();
    x->xGetInputFocus(display, &focus, &revertTo);
    // The root window holds the focus once a window of ours that had it (a pop-up menu) has
    // closed: that is not the host's window to give the focus back to.
    if (focus == x->xRootWindow(display, x->xDefaultScreen(display)))
        return;
    if (focus == own ||
        (focus > PointerRoot && juce::XWindowSystem::getInstance()->isParentWindowOf(own, focus)))
    {
        // The editor holds the focus with no field being edited: the host gave it (some hosts
        // send their keys to the plug-in's window), and what it had before is not known here.
        if (editedField() == nullptr)
            hostFocusKnown = false;
        return;
    }
    hostFocus = focus;
    hostFocusKnown = true;
}

void HostKeyboardFocus::giveFocusBack(bool fromRoot)
{
    auto* display = xDisplay();
    const auto own = windowOf(editor);
    if (display == nullptr || own == 0)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    if (fromRoot)
    {
        ::Window focus = 0;
        int revertTo = 0;
        x->xGetInputFocus(display, &focus, &revertTo);
        if (focus != x->xRootWindow(display, x->xDefaultScreen(display)))
            return;
    }
    else if (!juce::XWindowSystem::getInstance()->isFocused(own))
    {
        return;
    }
    // The window that had the focus before; failing that, the host's window the editor sits in.
    auto target = hostFocusKnown ? (::Window)hostFocus : parentOf(display, own);
    if (target > PointerRoot && !isViewable(display, target))
        target = parentOf(display, own);
    x->xSetInputFocus(display, target, target > PointerRoot ? RevertToParent : RevertToPointerRoot,
                      CurrentTime);
    x->xFlush(display);
}

void HostKeyboardFocus::passKeyToHost(const juce::KeyPress& key)
{
    auto* display = xDisplay();
    const auto own = windowOf(editor);
    const auto keysym = keysymOf(key);
    if (display == nullptr || own == 0 || keysym == NoSymbol)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    // The window that had the focus, or the host's window the editor sits in when that was none
    // (the focus following the pointer, say).
    ::Window target = hostFocusKnown && hostFocus > PointerRoot ? (::Window)hostFocus : 0;
    if (target == 0 || !isViewable(display, target))
        target = parentOf(display, own);
    const auto keycode = x->xKeysymToKeycode(display, keysym);
    if (target == 0 || keycode == 0)
        return;

    XEvent event{};
    event.xkey.display = display;
    event.xkey.window = target;
    event.xkey.root = x->xRootWindow(display, x->xDefaultScreen(display));
    event.xkey.subwindow = 0;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.state = modifierStateOf(key.getModifiers());
    event.xkey.keycode = keycode;
    // The host sees the key go down and up again: JUCE tells of a key press as a whole.
    for (const int type : {xKeyPressEvent, KeyRelease})
    {
        event.xkey.type = type;
        x->xSendEvent(display, target, True, type == xKeyPressEvent ? KeyPressMask : KeyReleaseMask, &event);
    }
    x->xFlush(display);
}
#else
void HostKeyboardFocus::rememberHostFocus() {}
void HostKeyboardFocus::giveFocusBack(bool) {}
void HostKeyboardFocus::passKeyToHost(const juce::KeyPress&) {}
#endif
