/*
 * Implements the fader's drawing and its extra drag modes. mouseDown stores the value and resets
 * the drag mode, and mouseDrag settles that mode from the first moves of each press. paint places
 * the cap with capTop, reuses a cached slot layer when the image cache allows it, and draws the
 * cap and its coloured line over it. The layer is rebuilt only when the panel colour, travel or
 * position count change.
 */
#include "look/ImageSlider.h"

#include "look/ComponentImageCache.h"
#include "look/StackShadow.h"
#include "look/ZarnLookAndFeel.h"
#include "look/ZarnShowOnDisplayCallback.h"

#include <cmath>

namespace
{
juce::Path rectanglePath(float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle(x, y, w, h);
    return p;
}

// Red, green and blue divided by `divisor` and truncated; alpha kept.
juce::Colour scaledDown(juce::Colour c, float divisor)
{
    // Example: red 120 with divisor 1.2 becomes 100.
    const float factor = 1.0f / divisor;
    return juce::Colour((juce::uint8)((float)c.getRed() * factor),
                        (juce::uint8)((float)c.getGreen() * factor),
                        (juce::uint8)((float)c.getBlue() * factor), c.getAlpha());
}
} // namespace

ImageSlider::ImageSlider()
    : juce::Slider(juce::String()), capShadow{{juce::Colour(0x77000000), 8, {4, 4}, 0, false}}
{
    setCachedComponentImage(new ComponentImageCache(*this));
}

ImageSlider::~ImageSlider() = default;

void ImageSlider::mouseEnter(const juce::MouseEvent&)
{
    if (onDisplay != nullptr)
        onDisplay->showSliderValue(this);
}

void ImageSlider::setOnDisplay(ZarnShowOnDisplayCallback* callback)
{
    onDisplay = callback;
}

void ImageSlider::mouseDown(const juce::MouseEvent& e)
{
    // The base class handles the press first, then downValue reads the value it leaves. Every
    // press starts undecided.
    juce::Slider::mouseDown(e);
    downValue = (float)getValue();
    dragMode = undecided;
}

void ImageSlider::mouseDrag(const juce::MouseEvent& e)
{
    const int dx = juce::roundToInt(e.position.x - e.mouseDownPosition.x);

    if (dragMode != fine)
    {
        const int dy = juce::roundToInt(e.position.y - e.mouseDownPosition.y);

        // Fine mode needs a still undecided drag, at least 11 pixels sideways and no vertical
        // movement. It lasts until the next press, because this branch is then skipped.
        if (dragMode == undecided && std::abs(dx) >= 11 && dy == 0)
        {
            dragMode = fine;
        }
        else
        {
            // Any move beyond 10 pixels that did not qualify makes the drag normal, which rules
            // out fine mode until the next press. Smaller moves stay undecided but still drag.
            if (std::abs(dx) > 10 || std::abs(dy) > 10)
                dragMode = normal;

            juce::Slider::mouseDrag(e);

            if (e.mods.isShiftDown() && snapSteps > 0)
            {
                // Snapping takes the value as 0..1: with 12 steps, 0.49 gives round(5.88) = 6 and
                // becomes 0.5.
                const int k = juce::roundToInt(getValue() * (double)snapSteps);
                setValue((double)k / (double)snapSteps, juce::sendNotificationSync);
            }
            return;
        }
    }

    // Fine mode: the value at the press, rounded to the fine grid, plus 0.001 per pixel sideways.
    const float s = snapSteps > 0 ? (float)snapSteps : 1.0f;
    // Example without a grid: a press at 0.4567 rounds to 46, so 0.46; 20 pixels to the right adds
    // 0.02, giving 0.48 before clamping.
    const auto a = (float)juce::roundToInt(downValue * 100.0f * s);
    const double value = (double)(a / (100.0f * s)) + (double)dx * 0.001 / (double)s;
    setValue(juce::jlimit(getMinimum(), getMaximum(), value), juce::sendNotificationSync);
}

float ImageSlider::capTop(double value, double minimum, double maximum, int positions, int travel)
{
    const auto t = (float)travel;

    if (positions <= 0)
    {
        if (!(maximum > minimum))
            return t + 5.0f;
        // Example: travel 100, range 0..10 and value 2.5 give 100 × 0.75 = 75, plus 5 = 80.
        return (float)((int)(t * (float)((minimum - value) / (maximum - minimum) + 1.0)) + 5);
    }

    // The nearest position's index is divided by the position count. With travel 100 and three
    // positions, value 0 gives 50 + 25 = 75 and value 1 gives 16 + 25 = 41; with two positions
    // they give 72.5 and 42.5.
    const auto index = (int)std::floor(value * (double)(positions - 1) + 0.5);
    const float frac = (float)index / (float)positions;
    if (positions == 3)
        return (float)(int)(0.5f * t * (1.0f - frac)) + 0.25f * t;
    return (float)(int)(0.6f * t * (1.0f - frac)) + 0.125f * t;
}

juce::Colour ImageSlider::indicatorColourFor(int index)
{
    switch (index)
    {
    case 1:
        return juce::Colour(0xff6d9d40);
    case 2:
        return juce::Colour(0xffb5a836);
    default:
        return juce::Colour(0xffe87517);
    }
}

void ImageSlider::drawSlot(juce::Graphics& g, juce::Colour panel) const
{
    const auto t = (float)travel;

    g.setColour(juce::Colour(0x55000000));
    g.fillRect(4.0f, 4.0f, 15.0f, t + 38.0f);
    g.setColour(scaledDown(panel, 1.2f));
    g.fillRect(5.0f, 5.0f, 13.0f, t + 36.0f);

    StackShadow(juce::Colour(0x88000000), {2, 2}, 1, 0)
        .drawInnerShadowForPath(g, rectanglePath(4.0f, 4.0f, 15.0f, t + 38.0f));

    g.setColour(juce::Colour(0xaa000000));
    // Continuous faders get a groove over the full travel; faders with positions get only the
    // middle half, starting at 0.25 × travel + 24.
    if (positionCount > 0)
        g.fillRect(9.5f, 0.25f * t + 24.0f, 4.0f, 0.5f * t);
    else
        g.fillRect(9.5f, 24.0f, 4.0f, t);
}

void ImageSlider::paint(juce::Graphics& g)
{
    const float y = capTop(getValue(), getMinimum(), getMaximum(), positionCount, travel);

    // The slot and its inner shadow do not move with the cap: over cleared pixels they come from
    // a layer drawn over transparent pixels too, drawn again when what they read changes.
    const SlotInputs inputs{findColour(ZarnLookAndFeel::panelColourId), travel, positionCount};
    // The stored inputs start at -1 for travel and positions, so a fader with non-negative travel
    // invalidates the layer on its first paint.
    if (!(inputs.panel == slotDrawnFrom.panel && inputs.travel == slotDrawnFrom.travel &&
          inputs.positions == slotDrawnFrom.positions))
    {
        slot.invalidate();
        slotDrawnFrom = inputs;
    }
    // The slot is drawn directly when the image cache is not painting over cleared pixels, or when
    // the layer's draw returns false.
    if (!ComponentImageCache::paintsOverClearedPixels(*this) ||
        !slot.draw(g, getLocalBounds(),
                   [this, &inputs](juce::Graphics& layer) { drawSlot(layer, inputs.panel); }))
        drawSlot(g, inputs.panel);

    // Rendered at one image pixel per logical pixel: the cap shadow is soft enough not to need more.
    capShadow.render(g, rectanglePath(5.0f, y, 13.0f, 36.0f), true);

    g.setColour(juce::Colour(0xff000000));
    g.fillRect(5.0f, y, 13.0f, 36.0f);
    g.setColour(juce::Colour(0xff343434));
    g.fillRect(6.0f, y + 1.0f, 11.0f, 34.0f);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff111111), 5.0f, y, juce::Colour(0xff666666), 5.0f,
                                           y + 18.0f, false));
    g.fillRect(7.0f, y + 2.0f, 9.0f, 12.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff111111), 5.0f, y + 22.0f,
                                           juce::Colour(0xff333333), 5.0f, y + 36.0f, false));
    g.fillRect(7.0f, y + 22.0f, 9.0f, 12.0f);

    g.setColour(indicatorColourFor(indicatorColour));
    g.fillRect(6.0f, y + 17.0f, 11.0f, 2.0f);
}
