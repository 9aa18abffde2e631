#pragma once

#include "look/ZarnSetOnDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A pitch or modulation wheel of the keyboard strip, drawn in code: a body with a handle that rides
// up with the value (1 at the top). Dragging it or pointing at it shows its parameter in the display.
// The pitch wheel springs back to the centre when released. While MPE is on both wheels are drawn
// in outline; that changes only their looks.
class ZarnModulationSlider : public juce::Slider, public ZarnSetOnDisplay
{
public:
    ZarnModulationSlider();

    void setOnDisplay(ZarnShowOnDisplayCallback* callback) override;

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // The handle's rectangle for the current value: 18 high at the centre, 10 at either end.
    juce::Rectangle<float> handleArea() const;

    ZarnShowOnDisplayCallback* displayCallback = nullptr;
    juce::Colour accentColour{0xff999999};
    juce::Colour backgroundColour{0xff1c1c1e};
    bool springBack = false;
    bool mpeMode = false;

private:
    void showOnDisplay();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnModulationSlider)
};
