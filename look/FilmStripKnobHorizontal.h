#pragma once

#include "look/ZarnSetOnDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The panel's small horizontal three-position switch: a rounded track with a round grey thumb.
// The value follows the pointer along the track (the framework slider's linear behaviour).
class FilmStripKnobHorizontal : public juce::Slider, public ZarnSetOnDisplay
{
public:
    FilmStripKnobHorizontal();
    ~FilmStripKnobHorizontal() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void setOnDisplay(ZarnShowOnDisplayCallback* callback) override;

    // Left edge of the thumb for a value in 0..1 on a switch of the given size: the first and last
    // positions touch the track's ends. Fewer than two steps keep the thumb at the left end.
    static float thumbX(double value, int steps, int width, int height);

    int stepCount = 0;                              // 3, set by the creator
    ZarnShowOnDisplayCallback* onDisplay = nullptr; // not owned

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilmStripKnobHorizontal)
};
