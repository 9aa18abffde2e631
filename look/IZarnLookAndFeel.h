#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The two colours a look answers for components that draw text on their own background without a
// colour id of their own. Never deleted through this interface, hence the protected destructor.
class IZarnLookAndFeel
{
public:
    virtual juce::Colour getActualTextColour(juce::Component& component) = 0;
    virtual juce::Colour getActualBackgroundColour(juce::Component& component) = 0;

protected:
    ~IZarnLookAndFeel() = default;
};
