#pragma once

#include "look/MelatoninShadow.h"
#include "look/PixelExactLayer.h"
#include "look/ZarnSetOnDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The panel's vertical fader: a slot in the theme's panel colour with a black cap and a coloured
// line across it. Continuous, or with two or three positions. Besides the framework's vertical
// drag it has a fine mode: a press followed by a strictly horizontal move of more than 10 pixels
// makes every further pixel to the right or left change the value by 0.001 (by 1/12000 on a
// fader with a 12-step grid), until release. With shift held, an ordinary drag snaps to the grid.
class ImageSlider : public juce::Slider, public ZarnSetOnDisplay
{
public:
    enum DragMode
    {
        undecided = 0,
        fine = 1,
        normal = 2
    };

    ImageSlider();
    ~ImageSlider() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void setOnDisplay(ZarnShowOnDisplayCallback* callback) override;

    // Top of the cap for a value. Continuous faders (positions 0 or less) use the slider's range:
    // the minimum puts the cap at travel + 5, the maximum at 5 (an empty range keeps it at the
    // bottom). Faders with positions take the value as 0..1.
    static float capTop(double value, double minimum, double maximum, int positions, int travel);
    // Colour of the line across the cap: 0 orange, 1 green, 2 yellow (other indices: orange).
    static juce::Colour indicatorColourFor(int index);

    ZarnShowOnDisplayCallback* onDisplay = nullptr; // not owned
    MelatoninShadow capShadow;
    int snapSteps = 0;      // 0: no grid; otherwise shift-drags and fine drags use 1 / snapSteps
    float downValue = 0.0f; // the value at the last press
    int dragMode = undecided;
    int positionCount = 0;   // 0 continuous, otherwise 2 or 3
    int travel = 0;          // the cap's travel in pixels
    int indicatorColour = 0; // 0 orange, 1 green, 2 yellow

private:
    // The slot under the cap: its frame, face in the panel's colour, inner shadow and groove.
    void drawSlot(juce::Graphics& g, juce::Colour panel) const;

    struct SlotInputs
    {
        juce::Colour panel;
        int travel = -1;
        int positions = -1;
    };
    PixelExactLayer slot;
    SlotInputs slotDrawnFrom;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImageSlider)
};
