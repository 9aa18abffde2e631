#pragma once

#include "look/ZarnButton.h"

#include <memory>

// A button showing an SVG icon in three colour variants: normal (toggle off), on, and hovered
// (over the normal one while the pointer is over an enabled, off button). The icon's opaque black
// is what takes the colours, so icons are drawn in black; other colours in the document stay.
// A text that is not an SVG document gives no drawables, and the button then shows nothing.
class ZarnIconButtonComponent : public ZarnButton
{
public:
    ZarnIconButtonComponent(const juce::String& svgText, juce::Colour onColour, juce::Colour offColour,
                            bool isMomentary);
    ~ZarnIconButtonComponent() override;

    // Recolours the icon from one colour: normal = newColour, on = darker, hover = brighter. A
    // colour equal to the current normal colour changes nothing.
    void replaceColour(juce::Colour newColour);
    // Shows the drawables that fit the current state and repaints.
    void updateVisibility();
    void setBackgroundColour(juce::Colour colour) override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void resized() override;
    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;
    void buttonStateChanged() override;

    std::unique_ptr<juce::Drawable> offImage;
    std::unique_ptr<juce::Drawable> hoverImage;
    std::unique_ptr<juce::Drawable> onImage;
    juce::Colour offColour;
    juce::Colour hoverColour;
    juce::Colour onColour;
    bool mouseOver = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnIconButtonComponent)
};
