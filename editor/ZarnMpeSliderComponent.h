#pragma once

#include "look/MelatoninShadow.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A labelled rotary knob of the MPE settings panel, drawn in code: a grey track over 270 degrees,
// the value as a light arc on it, a shadowed round body and the caption (which may hold line breaks)
// below. Range 0..1 in steps of 0.01; not bound to a parameter (the panel gives it a handler).
class ZarnMpeSliderComponent : public juce::Slider
{
public:
    explicit ZarnMpeSliderComponent(juce::String label);

    void paint(juce::Graphics& g) override;
    // The wheel only turns the knob while the pointer is over the knob itself.
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void colourChanged() override;

    // Angles of the two ends of the travel, in radians from straight up, clockwise.
    static constexpr float startAngle = -2.355f;
    static constexpr float angleRange = 4.71f;

    juce::String label;
    MelatoninShadow knobShadow{{juce::Colour(0x46000000), 16, {0, 18}, 0},
                               {juce::Colour(0x46000000), 6, {0, 6}, 0}};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnMpeSliderComponent)
};
