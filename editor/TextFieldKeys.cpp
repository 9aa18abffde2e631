/*
 * Follows the keyboard focus inside the editor and keeps a key listener on the text field holding
 * it; a key that ends editing makes that field give up the focus one message-loop turn later.
 */
#include "editor/TextFieldKeys.h"

namespace
{
juce::TextEditor* fieldAround(juce::Component* component)
{
    if (auto* field = dynamic_cast<juce::TextEditor*>(component))
        return field;
    // Focus on a component inside a field counts as focus on the field.
    return component != nullptr ? component->findParentComponentOfClass<juce::TextEditor>() : nullptr;
}

// Whether Return ends editing in the field rather than starting a new line.
bool returnEndsEditing(const juce::TextEditor& field)
{
    return !(field.isMultiLine() && field.getReturnKeyStartsNewLine());
}
} // namespace

TextFieldKeys::TextFieldKeys(juce::Component& e) : editor(e)
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

TextFieldKeys::~TextFieldKeys()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    watchField(nullptr);
}

void TextFieldKeys::globalFocusChanged(juce::Component* focused)
{
    // Focus outside the editor, or on anything that is no field, stops the watching.
    auto* field = focused != nullptr && editor.isParentOf(focused) ? fieldAround(focused) : nullptr;
    watchField(field);
}

bool TextFieldKeys::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    const bool ends =
        key == juce::KeyPress::escapeKey ||
        (key == juce::KeyPress::returnKey && watchedField != nullptr && returnEndsEditing(*watchedField));
    if (ends)
    {
        // After the field and its listeners have handled the key.
        juce::Component::SafePointer<juce::TextEditor> field(watchedField);
        // The SafePointer turns a field deleted before the call runs into a skip, and the focus
        // check skips one that already lost focus.
        juce::MessageManager::callAsync(
            [field]
            {
                if (field != nullptr && field->hasKeyboardFocus(true))
                    field->giveAwayKeyboardFocus();
            });
    }
    // Never consumes the key, so the field and its other listeners still get it.
    return false;
}

void TextFieldKeys::watchField(juce::TextEditor* field)
{
    if (watchedField == field)
        return;
    // Detaches from the old field first, so it stops reporting keys here.
    if (watchedField != nullptr)
        watchedField->removeKeyListener(this);
    watchedField = field;
    if (field != nullptr)
        field->addKeyListener(this);
}
