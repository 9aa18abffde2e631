#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Leaves the keyboard with the host. The editor lives in a window of the host's, and JUCE's X11
// windows take the input focus on every mouse press: after a click on a knob the host's transport
// keys and shortcuts would reach only the editor, which uses none of them, until the user clicked
// back into the host. This gives the focus back, in the same press, to the window that had it
// before, unless the press is on a text field; a field keeps the keyboard while it is edited and
// gives it back when editing ends (a press elsewhere in the editor, Escape, Return in a one-line
// field, or the field losing focus otherwise). A click in one of the editor's pop-up windows (a
// menu) takes the focus as well; when the pop-up closes, X hands it to the screen's root window,
// which no host reads keys from, and from there it goes back to the host. Keys that reach the
// editor's window and that nothing in it uses are passed on to the host's window. Does nothing
// where the window system is not X11.
class HostKeyboardFocus : private juce::MouseListener,
                          private juce::FocusChangeListener,
                          private juce::KeyListener
{
public:
    // `editor` is the plug-in's editor; it must outlive this object.
    explicit HostKeyboardFocus(juce::Component& editor);
    ~HostKeyboardFocus() override;

private:
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void globalFocusChanged(juce::Component* focused) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

    // The text field of this editor that has the keyboard focus, or nullptr.
    juce::TextEditor* editedField() const;
    // Starts or stops watching a field's keys for the ones that end editing.
    void watchField(juce::TextEditor* field);
    // Keys that no component uses end at the window's outermost component, which the plug-in's
    // wrapper puts around the editor once the editor is on screen.
    void watchWindowKeys();

    // The X side (no-ops without an X display): the window outside the editor that holds the focus
    // is remembered while the editor does not hold it, and gets it back.
    void rememberHostFocus();
    // Gives the focus back if the editor's window holds it, or if the root window does (after a
    // pop-up of the editor that had it closed).
    void giveFocusBack(bool fromRoot);
    void passKeyToHost(const juce::KeyPress& key);

    // Presses anywhere in the process, for the ones in pop-up windows.
    struct PopupPresses : juce::MouseListener
    {
        explicit PopupPresses(HostKeyboardFocus& o) : owner(o) {}
        void mouseUp(const juce::MouseEvent&) override;
        HostKeyboardFocus& owner;
    };

    juce::Component& editor;
    PopupPresses popupPresses{*this};
    juce::Component::SafePointer<juce::TextEditor> watchedField;
    juce::Component::SafePointer<juce::Component> windowComponent;
    unsigned long hostFocus = 0;
    bool hostFocusKnown = false;

    JUCE_DECLARE_NON_COPYABLE(HostKeyboardFocus)
};
