#pragma once

#include "look/PixelExactLayer.h"
#include "look/ZarnSetOnDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The panel's rotary knob, drawn in code: a dark disc with an orange pointer, either near
// continuous (1000 drawn steps) or with four detents. Dragging, ranges and gestures stay the
// framework slider's; the knob adds its drawing and reports itself to the parameter display when
// the pointer enters it. Draws into a cached image, so unchanged repaints cost a blit; a moving
// pointer redraws that image from a layer of the disc, which never changes, and the pointer.
class FilmStripKnob : public juce::Slider, public ZarnSetOnDisplay
{
public:
    FilmStripKnob();
    ~FilmStripKnob() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void setOnDisplay(ZarnShowOnDisplayCallback* callback) override;

    // Drawn position of a value in 0..1: floor(v * (steps - 1) + 0.5). A knob with fewer than two
    // steps has only one position, 0.
    static int positionIndex(double value, int steps);
    // Pointer angle in radians, clockwise from straight up. The position is divided by the step
    // count (not count - 1), so the last position stops just short of the sweep's end.
    static float pointerAngle(double value, int steps);
    // The pointer line of a knob of the given width at the given angle: from 30 % to 100 % of the
    // pointer length away from the centre (w / 2, w / 2).
    static juce::Line<float> pointerLine(int width, float angle);

    int stepCount = 0;                              // 1000 or 4, set by the creator
    ZarnShowOnDisplayCallback* onDisplay = nullptr; // not owned

private:
    void drawDisc(juce::Graphics& g) const;

    PixelExactLayer disc;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilmStripKnob)
};
