/*
 * Draws the knob with its own image cache. Three static functions turn the slider value into a
 * step index, then an angle, then a line, which paint draws in orange over the dark disc. While
 * the cache paints over cleared pixels, the disc comes from a layer that copies in unchanged.
 * Otherwise the disc is drawn directly. When the pointer enters the knob, it reports itself to the
 * display callback if one is set.
 */
#include "look/FilmStripKnob.h"

#include "look/ComponentImageCache.h"
#include "look/ZarnShowOnDisplayCallback.h"

#include <cmath>

FilmStripKnob::FilmStripKnob() : juce::Slider(juce::String())
{
    setCachedComponentImage(new ComponentImageCache(*this));
}

FilmStripKnob::~FilmStripKnob() = default;

void FilmStripKnob::mouseEnter(const juce::MouseEvent&)
{
    if (onDisplay != nullptr)
        onDisplay->showSliderValue(this);
}

void FilmStripKnob::setOnDisplay(ZarnShowOnDisplayCallback* callback)
{
    onDisplay = callback;
}

int FilmStripKnob::positionIndex(double value, int steps)
{
    if (steps < 2)
        return 0;
    // Rounds to the nearest step. With 1000 steps, value 0.5 gives floor(499.5 + 0.5) = 500; with
    // 4 steps it gives floor(1.5 + 0.5) = 2.
    return (int)std::floor(value * (double)(steps - 1) + 0.5);
}

float FilmStripKnob::pointerAngle(double value, int steps)
{
    const int index = positionIndex(value, steps);
    const float frac = steps > 0 ? (float)index / (float)steps : 0.0f;
    // With four detents, indices 0..3 give about -1.047, -0.393, 0.262 and 0.916 radians.
    if (steps == 4)
        return frac * 2.6166668f - 1.0466666f;
    // Otherwise the sweep starts at -2.355. Index 999 of 1000 reaches about 2.350.
    return frac * 4.71f - 2.355f;
}

juce::Line<float> FilmStripKnob::pointerLine(int width, float angle)
{
    // Integer halving puts the centre of an odd width on the lower whole pixel.
    const auto c = (float)(width / 2);
    const float length = 0.3655f * (float)width;
    const float px = length * std::sin(angle);
    // py is the vertical leg from Pythagoras; jmax keeps rounding from taking the square root of a
    // negative.
    const float py = std::sqrt(juce::jmax(0.0f, length * length - px * px));

    // Angles within about plus or minus pi/2 point upwards (y decreases); the others point
    // downwards.
    if (-1.57f < angle && angle < 1.57f)
        return {c + 0.3f * px, c - 0.3f * py, c + px, c - py};
    return {c + 0.3f * px, c + 0.3f * py, c + px, c + py};
}

void FilmStripKnob::drawDisc(juce::Graphics& g) const
{
    const auto fw = (float)getWidth();
    const auto c = (float)(getWidth() / 2);
    const float x0 = c - 0.43f * fw;
    const float d = 0.86f * fw;

    // The disc is built in three layers: a black disc, a radial gradient 1 px inside it, and a
    // linear-gradient face inset by 6.45 % of the width.
    g.setColour(juce::Colour(0xff000000));
    g.fillEllipse(x0, x0, d, d);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff6e6e6e), x0, x0, juce::Colour(0xff232323), x0 + d,
                                           x0 + d, true));
    g.fillEllipse(x0 + 1.0f, x0 + 1.0f, d - 2.0f, d - 2.0f);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff323232), x0, x0, juce::Colour(0xff121212), x0 + d,
                                           x0 + d, false));
    const float inset = 0.0645f * fw;
    g.fillEllipse(x0 + inset, x0 + inset, 0.731f * fw, 0.731f * fw);
}

void FilmStripKnob::paint(juce::Graphics& g)
{
    // Over cleared pixels the disc's layer, drawn over transparent pixels too, copies in unchanged;
    // over anything else it is drawn straight.
    if (!ComponentImageCache::paintsOverClearedPixels(*this) ||
        !disc.draw(g, getLocalBounds(), [this](juce::Graphics& layer) { drawDisc(layer); }))
        drawDisc(g);

    g.setColour(juce::Colour(0xffe87517));
    g.drawLine(pointerLine(getWidth(), pointerAngle(getValue(), stepCount)), 3.0f);
}
