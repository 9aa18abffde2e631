#pragma once

#include "editor/ZarnMpeSliderComponent.h"

// The pressure skew knob: the MPE knob with the pressure response curve for its value drawn over
// the body, in a box of its own (0.5 is the straight line).
class ZarnSkewKnobComponent : public ZarnMpeSliderComponent
{
public:
    explicit ZarnSkewKnobComponent(juce::String label);

    void paint(juce::Graphics& g) override;

    // Half the pressure response for a pressure t (0..1) at skew s (0..1): 2 f(t) runs from 0 to 1.
    static float responseHalf(float t, float s) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnSkewKnobComponent)
};
