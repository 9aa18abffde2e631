#pragma once

#include "look/ZarnSetOnDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A horizontal bar in a thin box, drawn in code: the part of the box up to the value is filled
// with a faint `fillColour`, the box outlined in a stronger one. It reports itself to the
// parameter display when the pointer enters it. The panel uses it for the swing amount and the
// filter FM intensity.
class BoxedSimpleSlider : public juce::Slider, public ZarnSetOnDisplay
{
public:
    BoxedSimpleSlider();
    ~BoxedSimpleSlider() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void setOnDisplay(ZarnShowOnDisplayCallback* callback) override;

    // Width of the filled part for a value in [minimum, maximum] on a bar of the given width; an
    // empty range fills nothing.
    static int fillWidth(double value, double minimum, double maximum, int width);

    juce::Colour fillColour{0x00000000};
    ZarnShowOnDisplayCallback* displayCallback = nullptr; // not owned

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BoxedSimpleSlider)
};
