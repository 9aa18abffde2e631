#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Receives the controls' "show me" requests for the parameter display. The editor's slider
// attachment implements it and shows the parameter behind itself; the argument only names the
// control that asked.
class ZarnShowOnDisplayCallback
{
public:
    virtual ~ZarnShowOnDisplayCallback() = default;
    virtual void showSliderValue(juce::Slider* slider) = 0;
};
