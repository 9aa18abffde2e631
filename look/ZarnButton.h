#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A plain text button with colours of its own (not the theme's): light text on a dark field when
// off, dark text on a light field when on. Momentary buttons behave like the panel's: on while
// held, two notifications per press.
class ZarnButton : public juce::Button
{
public:
    ZarnButton(const juce::String& text, bool isMomentary);
    ~ZarnButton() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

    // Stores the colour; the next repaint shows it.
    virtual void setBackgroundColour(juce::Colour colour);

    bool momentary = false;
    juce::String caption;
    float fontHeight = 13.0f;
    juce::Colour backgroundColour{0xff1c1c1e};
    juce::Colour textColour{0xffa0a0a0};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnButton)
};
