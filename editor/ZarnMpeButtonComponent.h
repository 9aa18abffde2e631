#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A flat text button of the MPE settings panel: light with dark text when on, dark with light text
// when off. A toggle flips on each click; a momentary button is on only while pressed, and its click
// handler runs at the press and again at the release.
class ZarnMpeButtonComponent : public juce::Button
{
public:
    ZarnMpeButtonComponent(const juce::String& caption, bool momentary);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

    static juce::Colour fillColour(bool on);

    bool momentary;
    juce::String caption;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnMpeButtonComponent)
};
