/*
 * Draws a horizontal multi-position switch on top of the framework slider, which keeps the value
 * and handles dragging. paint reads only the value and stepCount and turns them into a thumb
 * offset through thumbX; the pointer entering hands the slider to the display callback when one is
 * set.
 */
#include "look/FilmStripKnobHorizontal.h"

#include "look/FilmStripKnob.h"
#include "look/ZarnShowOnDisplayCallback.h"

FilmStripKnobHorizontal::FilmStripKnobHorizontal() : juce::Slider(juce::String()) {}

FilmStripKnobHorizontal::~FilmStripKnobHorizontal() = default;

void FilmStripKnobHorizontal::mouseEnter(const juce::MouseEvent&)
{
    if (onDisplay != nullptr)
        onDisplay->showSliderValue(this);
}

void FilmStripKnobHorizontal::setOnDisplay(ZarnShowOnDisplayCallback* callback)
{
    onDisplay = callback;
}

float FilmStripKnobHorizontal::thumbX(double value, int steps, int width, int height)
{
    // Fewer than two steps leave no span to divide by steps - 1. For width 60, height 20 and three
    // steps, index 1 gives 40 × 1 / 2 = 20.
    if (steps < 2)
        return 0.0f;
    const int index = FilmStripKnob::positionIndex(value, steps);
    return (float)(width - height) * (float)index / (float)(steps - 1);
}

void FilmStripKnobHorizontal::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    const auto fw = (float)w;
    const auto fh = (float)h;
    const float x = thumbX(getValue(), stepCount, w, h);

    g.setColour(juce::Colour(0xff454545));
    g.fillRoundedRectangle(0.0f, 0.0f, fw, fh, fh / 2.0f);
    g.setColour(juce::Colour(0xff121212));
    g.fillRoundedRectangle(1.0f, 1.0f, fw - 2.0f, fh - 2.0f, fh / 2.0f);

    g.setColour(juce::Colour(0xffaaaaaa));
    g.fillEllipse(x + 1.0f, 1.0f, fh - 2.0f, fh - 2.0f);

    juce::ColourGradient gradient(juce::Colour(0xff898989), x, 0.0f, juce::Colour(0xff898989), x + fw, fw,
                                  false);
    gradient.addColour(0.5, juce::Colour(0xffaaaaaf));
    g.setGradientFill(gradient);
    g.fillEllipse(x + 2.0f, 2.0f, fh - 4.0f, fh - 4.0f);
}
