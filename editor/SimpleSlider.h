#pragma once

#include "look/ZarnSetOnDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ZarnShowOnDisplayCallback;

// The flat bar slider of the step editor: a translucent bar and a value line in its fill colour,
// nothing else (no track, no thumb, no text box). A plain bar grows from the bottom; a bipolar bar
// grows from the middle up or down, for values that have a centre (a note offset of 0).
class SimpleSlider : public juce::Slider, public ZarnSetOnDisplay
{
public:
    SimpleSlider();
    ~SimpleSlider() override;

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void setOnDisplay(ZarnShowOnDisplayCallback* callback) override;

    // The bar's colour as ARGB; the bar itself is drawn at half opacity, the value line at full.
    juce::uint32 fillColour = 0;
    ZarnShowOnDisplayCallback* displayCallback = nullptr; // not owned
    bool bipolar = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SimpleSlider)
};
