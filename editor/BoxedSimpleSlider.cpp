/*
 * Paints the slider as a box filled from the left up to its value, and reports it to the parameter
 * display when the pointer enters.
 */
#include "editor/BoxedSimpleSlider.h"

#include "look/ZarnShowOnDisplayCallback.h"

BoxedSimpleSlider::BoxedSimpleSlider() : juce::Slider(juce::String()) {}

BoxedSimpleSlider::~BoxedSimpleSlider() = default;

void BoxedSimpleSlider::setOnDisplay(ZarnShowOnDisplayCallback* callback)
{
    displayCallback = callback;
}

// Only reports itself: the bar has no hover look of its own.
void BoxedSimpleSlider::mouseEnter(const juce::MouseEvent&)
{
    if (displayCallback != nullptr)
        displayCallback->showSliderValue(this);
}

int BoxedSimpleSlider::fillWidth(double value, double minimum, double maximum, int width)
{
    // Equal or reversed bounds, or a NaN bound, fail this test and fill nothing, so there is no
    // division by zero.
    if (!(maximum > minimum))
        return 0;
    // Scales linearly and truncates: a value of 0.25 in [0, 1] on a 100-pixel bar gives 25.
    return (int)((double)width * (value - minimum) / (maximum - minimum));
}

void BoxedSimpleSlider::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(fillColour.withAlpha((juce::uint8)0x4c));
    g.fillRect(0, 0, fillWidth(getValue(), getMinimum(), getMaximum(), w), h);
    g.setColour(fillColour.withAlpha((juce::uint8)0x80));
    g.drawRect(0, 0, w, h, 1);
}
