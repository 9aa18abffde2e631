// JUCE's X11 window as this project patches it (cmake/JuceX11PeerPatch.cmake, cmake/juce-patches/
// juce_linux_Windowing.patch): included by the patched juce_linux_Windowing.cpp inside the body of
// LinuxComponentPeer, at the end of its public members: the members that give an embedded window (a
// plug-in's editor in a host's window) the keyboard only for a text field, and tell where the keyboard is.
// It begins public (the window and XWindowSystem call these) and ends private.

bool isModalPopupOfAnEditor() const
{
    if ((styleFlags & windowIsTemporary) == 0 || (styleFlags & windowIgnoresMouseClicks) != 0 ||
        !component.isCurrentlyModal(false))
        return false;

    return lastPressedEditorPeer() != nullptr;
}

// A window that a host gave us to put an editor in; pop-ups and top-level windows are not.
bool isEmbeddedInHost() const noexcept
{
    return parentWindow != 0 && (styleFlags & windowIsTemporary) == 0;
}

// Handles a press on an embedded window (in place of toFront (true) and the press): the
// press may take the keyboard only when it lands on a text field, and a press elsewhere
// gives the keyboard back before it acts.
template <typename DispatchPress>
static void handleEmbeddedPress(LinuxComponentPeer* peer, Point<float> position,
                                DispatchPress&& dispatchPress)
{
    auto& comp = peer->getComponent();
    editorOfLastPress = &comp;

    auto landsOnTextField = false;

    // Where JUCE looks for the pressed component (MouseInputSource).
    const auto inComponent = ScalingHelpers::unscaledScreenPosToScaled(comp, position).roundToInt();

    for (auto* c = comp.getComponentAt(inComponent); c != nullptr && !landsOnTextField;
         c = (c == &comp ? nullptr : c->getParentComponent()))
        landsOnTextField = isEditableTextField(c);

    if (!landsOnTextField)
        peer->giveKeyboardToHost();

    {
        const ScopedValueSetter<LinuxComponentPeer*> pressed(peerBeingPressed, peer);
        const ScopedValueSetter<bool> onField(pressLandsOnTextField, landsOnTextField);
        peer->toFront(true);

        if (ComponentPeer::isValidPeer(peer))
            dispatchPress();
    }

    // A field that did not take the focus after all (the press may also have deleted it).
    if (landsOnTextField && ComponentPeer::isValidPeer(peer))
        peer->keepKeyboardOnlyForTextField();
}

// X focus events of an embedded window, which holds the focus for a text field only. (JUCE's
// own handler would move the keyboard focus to the component that had it when the window
// last lost the focus, away from the field a press has just given it to.)
void handleEmbeddedFocusIn()
{
    auto* focusedComponent = Component::getCurrentlyFocusedComponent();

    if (isEditableTextField(focusedComponent) && component.isParentOf(focusedComponent))
    {
        selectKeyEvents(true);
        return;
    }

    // The host gave the window the focus with nothing to edit (some hosts hand the keyboard
    // to the plug-in's window whenever theirs is activated, or a window manager asks them
    // to): it goes on to the host's top-level window. A host that keeps giving it back (more
    // than a click's few times a second) leaves it with the editor, which then reads keys as
    // JUCE does, rather than the two passing it to and fro.
    const auto now = Time::getMillisecondCounter();

    if (now - focusPassesStartedAt > 1000)
    {
        focusPassesStartedAt = now;
        focusPasses = 0;
    }

    if (++focusPasses > 4)
    {
        selectKeyEvents(true);
        handleFocusGain();
        return;
    }

    giveKeyboardToHost();
}

void handleEmbeddedFocusOut()
{
    selectKeyEvents(false);
    tookKeyboardForTextField = false;
    handleFocusLoss();
}

// Whether the keyboard is with this process: one of its windows holds the X focus, or the
// host's top-level window that an editor of ours sits in does (as a plug-in in the foreground
// application counts on Windows). JUCE's pop-ups close themselves when this is false, and
// its tooltips do not show. Only a process with an embedded window asks the server, and
// only on the message thread (JUCE's OpenGL renderer asks on its own).
//
// The answer is kept until the keyboard may have moved (keyboardMayHaveMoved): JUCE's tooltips
// and menus ask several times a second, and a look-up takes a round trip for each window on
// the way up from the focus and from each of ours. The focus events of our windows and of the
// host's top-level windows that hold an editor (which it watches for them) tell when. A focus
// that follows the pointer moves with it, which sends no focus event: then the window under
// the pointer is asked each time (one round trip), and the answer kept while it stays.
static bool keyboardIsWithUs()
{
    auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || !MessageManager::existsAndIsCurrentThread())
        return false;

    auto* display = windowSystem->getDisplay();

    if (display == nullptr || !hasEmbeddedWindow())
        return false;

    auto& known = keyboardWhereabouts;

    if (known.focusLookedUp && !known.focusFollowsPointer)
        return known.withUs;

    XWindowSystemUtilities::ScopedXLock xLock;
    ScopedXErrorTrap trap;
    auto* x = X11Symbols::getInstance();

    if (!known.focusLookedUp)
    {
        // The host's windows are watched first: a focus change after the look-up below
        // then sends its event here.
        for (int i = ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* p = dynamic_cast<LinuxComponentPeer*>(ComponentPeer::getPeer(i)))
                if (p->isEmbeddedInHost())
                    p->watchHostWindow(display);

        ::Window focus = 0;
        int revertTo = 0;
        x->xGetInputFocus(display, &focus, &revertTo);

        known = {};
        known.focusLookedUp = true;
        known.focusFollowsPointer = (focus == PointerRoot);

        if (!known.focusFollowsPointer)
        {
            known.withUs = focus != None && holdsWindowOfOurs(display, focus);
            return known.withUs;
        }
    }

    // The keyboard follows the pointer: the top-level window under it.
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;

    if (!x->xQueryPointer(display, x->xRootWindow(display, x->xDefaultScreen(display)), &root, &child, &rootX,
                          &rootY, &winX, &winY, &mask))
        child = 0;

    if (!known.pointerWindowLookedUp || child != known.pointerWindow)
    {
        known.pointerWindowLookedUp = true;
        known.pointerWindow = child;
        known.withUs = child != 0 && holdsWindowOfOurs(display, child);
    }

    return known.withUs;
}

// Where the keyboard is is looked up again when next asked: a focus event reached one of our
// windows or a watched host window, a window of ours came or went or was moved, or we moved
// the focus ourselves.
static void keyboardMayHaveMoved() noexcept
{
    keyboardWhereabouts = {};
}

private:
static inline KeyboardWhereabouts keyboardWhereabouts;

// Whether the host's top-level window that holds `window` (the focus, or the window under
// the pointer) holds a window of ours too, or is one.
static bool holdsWindowOfOurs(::Display* display, ::Window window)
{
    const auto topLevel = hostTopLevelWindowHolding(display, window);

    if (topLevel == 0)
        return false;

    for (int i = ComponentPeer::getNumPeers(); --i >= 0;)
    {
        if (auto* p = dynamic_cast<LinuxComponentPeer*>(ComponentPeer::getPeer(i)))
        {
            if (p->windowH == 0)
                continue;

            const auto ours =
                p->isEmbeddedInHost() ? p->watchedHostWindow : hostTopLevelWindowHolding(display, p->windowH);

            if (ours == topLevel)
                return true;
        }
    }

    return false;
}

// Selects the focus events of the host's top-level window that holds this embedded window on
// our connection (each client selects its own), so that the keyboard moving into or out of
// it reaches us; a window watched before is let go. Called with the display locked and errors
// trapped: any of the host's windows may be gone.
void watchHostWindow(::Display* display)
{
    const auto topLevel = hostTopLevelWindowHolding(display, windowH);

    if (topLevel == watchedHostWindow)
        return;

    stopWatchingHostWindow();
    watchedHostWindow = topLevel;

    XWindowAttributes attributes;

    if (topLevel != 0 &&
        X11Symbols::getInstance()->xGetWindowAttributes(display, topLevel, &attributes) != 0 &&
        (attributes.your_event_mask & FocusChangeMask) == 0)
    {
        X11Symbols::getInstance()->xSelectInput(display, topLevel,
                                                attributes.your_event_mask | FocusChangeMask);
        selectedHostWindowFocusEvents = true;
    }
}

// Stops watching the host's window, unless another window of ours in it still does: the
// focus events are deselected by the last, if they were ours to select.
void stopWatchingHostWindow()
{
    const auto watched = std::exchange(watchedHostWindow, 0);
    const auto selected = std::exchange(selectedHostWindowFocusEvents, false);
    auto* display = XWindowSystem::getInstance()->getDisplay();

    if (watched == 0 || !selected || display == nullptr)
        return;

    for (int i = ComponentPeer::getNumPeers(); --i >= 0;)
    {
        if (auto* p = dynamic_cast<LinuxComponentPeer*>(ComponentPeer::getPeer(i)))
        {
            if (p != this && p->watchedHostWindow == watched)
            {
                p->selectedHostWindowFocusEvents = true;
                return;
            }
        }
    }

    XWindowSystemUtilities::ScopedXLock xLock;
    ScopedXErrorTrap trap;
    XWindowAttributes attributes;

    if (X11Symbols::getInstance()->xGetWindowAttributes(display, watched, &attributes) != 0)
        X11Symbols::getInstance()->xSelectInput(display, watched,
                                                attributes.your_event_mask & ~FocusChangeMask);
}

static bool hasEmbeddedWindow()
{
    for (int i = ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* p = dynamic_cast<LinuxComponentPeer*>(ComponentPeer::getPeer(i)))
            if (p->isEmbeddedInHost())
                return true;

    return false;
}

static LinuxComponentPeer* lastPressedEditorPeer()
{
    auto* editor = editorOfLastPress.get();
    auto* peer = editor != nullptr ? dynamic_cast<LinuxComponentPeer*>(editor->getPeer()) : nullptr;
    return peer != nullptr && peer->isEmbeddedInHost() ? peer : nullptr;
}

void selectKeyEvents(bool selected)
{
    if (keysSelected != selected)
    {
        juce_selectKeyEventsOfEmbeddedWindow(windowH, styleFlags, selected);
        keysSelected = selected;
    }
}

// Takes the X focus while a press on a text field is handled, or for the field that has
// JUCE's focus (given back to it after a pop-up): a click on a knob or the panel leaves the
// keyboard with the host.
void grabFocusForTextField()
{
    auto* focusedComponent = Component::getCurrentlyFocusedComponent();
    const auto mayTake = peerBeingPressed == this ? pressLandsOnTextField
                                                  : isEditableTextField(focusedComponent) &&
                                                        component.isParentOf(focusedComponent);

    if (!mayTake)
        return;

    // Keys are selected before the focus moves, so that none typed right after the click
    // passes the field by.
    selectKeyEvents(true);

    {
        XWindowSystemUtilities::ScopedXLock xLock;
        ScopedXErrorTrap trap;

        if (XWindowSystem::getInstance()->grabFocus(windowH))
            isActiveApplication = true;
    }

    if (isFocused())
        tookKeyboardForTextField = true;
    else
        selectKeyEvents(false);
}

void keepKeyboardOnlyForTextField()
{
    auto* focusedComponent = Component::getCurrentlyFocusedComponent();

    if (tookKeyboardForTextField &&
        !(isEditableTextField(focusedComponent) && component.isParentOf(focusedComponent)))
        giveKeyboardToHost();
}

// Editing ended (Escape, Return, the field hidden): the keyboard the window took for the
// field goes back to the host. A focus the host gave the window is left with it.
struct TextFieldFocus : public ::juce::FocusChangeListener
{
    explicit TextFieldFocus(LinuxComponentPeer& p) : peer(p) {}
    void globalFocusChanged(Component*) override { peer.keepKeyboardOnlyForTextField(); }
    LinuxComponentPeer& peer;
};

// Gives the X focus to the host's top-level window, if this window holds it.
void giveKeyboardToHost()
{
    tookKeyboardForTextField = false;
    auto* display = XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return;

    XWindowSystemUtilities::ScopedXLock xLock;
    ScopedXErrorTrap trap;

    if (isFocused())
        focusHostWindow(display);
}

void focusHostWindow(::Display* display)
{
    selectKeyEvents(false);

    if (const auto host = hostTopLevelWindowHolding(display, windowH))
    {
        X11Symbols::getInstance()->xSetInputFocus(display, host, RevertToParent, CurrentTime);
        isActiveApplication = false;
        keyboardMayHaveMoved();
    }
}

// A window of ours that holds the focus and is closing (a menu after a choice, a dialog)
// hands it on: to the pop-up it belongs to if that is still open (a menu's submenu), or else
// to the host's window that holds the editor last pressed. Without that the focus would fall
// to the screen's root window, where no host reads keys.
void passKeyboardOnBeforeClosing()
{
    if (isEmbeddedInHost() || windowH == 0)
        return;

    auto* editorPeer = lastPressedEditorPeer();
    auto* display = XWindowSystem::getInstance()->getDisplay();

    if (editorPeer == nullptr || display == nullptr)
        return;

    XWindowSystemUtilities::ScopedXLock xLock;
    ScopedXErrorTrap trap;

    if (!isFocused())
        return;

    if (auto* modal = Component::getCurrentlyModalComponent())
    {
        if (auto* modalPeer = dynamic_cast<LinuxComponentPeer*>(modal->getPeer()))
        {
            if (modalPeer != this && !modalPeer->isEmbeddedInHost() && modal->isShowing())
            {
                X11Symbols::getInstance()->xSetInputFocus(display, modalPeer->windowH, RevertToParent,
                                                          CurrentTime);
                keyboardMayHaveMoved();
                return;
            }
        }
    }

    editorPeer->focusHostWindow(display);
}

// The component of the embedded window that took the last press: the editor whose pop-ups
// and dialogs are open.
static inline WeakReference<Component> editorOfLastPress;
// The embedded window whose press is being handled, and whether it landed on a text field.
static inline LinuxComponentPeer* peerBeingPressed = nullptr;
static inline bool pressLandsOnTextField = false;
bool keysSelected = false, tookKeyboardForTextField = false;
uint32 focusPassesStartedAt = 0;
int focusPasses = 0;
// The host's top-level window this embedded window sits in, watched for its focus events, and
// whether we selected them there.
::Window watchedHostWindow = 0;
bool selectedHostWindowFocusEvents = false;
TextFieldFocus textFieldFocus{*this};
