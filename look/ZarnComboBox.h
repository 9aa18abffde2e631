#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework combo box with the panel's face: a rounded box in the theme colours, the selected
// item's text and a small down arrow. The creator makes the framework's own label text
// transparent, so only this face's text shows.
class ZarnComboBox : public juce::ComboBox
{
public:
    ZarnComboBox();
    explicit ZarnComboBox(const juce::String& componentName);
    ~ZarnComboBox() override;

    void paint(juce::Graphics& g) override;

    // Where the face puts its text and its arrow, for a box of the given size.
    static juce::Rectangle<float> textArea(float width, float height);
    static juce::Path arrowPath(float width, float height);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnComboBox)
};
