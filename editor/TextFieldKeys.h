#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Ends a text field's editing on Escape, and on Return in a one-line field, once the field and its
// listeners have acted on the key (a label's editor takes back its text on Escape): the field
// gives up the keyboard focus, and the editor's window then gives the keyboard back to the host.
// Which window holds the keyboard is the window system's part: JUCE's X11 window, as the build
// patches it (cmake/JuceX11PeerPatch.cmake), takes the keyboard for a press on a text field only,
// and gives it back when the field's editing ends or a press lands elsewhere.
class TextFieldKeys : private juce::FocusChangeListener, private juce::KeyListener
{
public:
    // `editor` is the plug-in's editor; it must outlive this object.
    explicit TextFieldKeys(juce::Component& editor);
    ~TextFieldKeys() override;

private:
    void globalFocusChanged(juce::Component* focused) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

    // Starts or stops watching a field's keys for the ones that end editing.
    void watchField(juce::TextEditor* field);

    juce::Component& editor;
    juce::Component::SafePointer<juce::TextEditor> watchedField;

    JUCE_DECLARE_NON_COPYABLE(TextFieldKeys)
};
