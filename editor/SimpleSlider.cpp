/*
 * Paints the step editor's bar slider from its value, fill colour and bipolar flag, and asks the
 * display callback to show the value when the mouse enters.
 */
#include "editor/SimpleSlider.h"

#include "look/ZarnShowOnDisplayCallback.h"

SimpleSlider::SimpleSlider() : juce::Slider(juce::String())
{
    setPaintingIsUnclipped(true);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
}

SimpleSlider::~SimpleSlider() = default;

void SimpleSlider::paint(juce::Graphics& g)
{
    const auto range = getMaximum() - getMinimum();
    // The value as a 0..1 proportion; an empty range draws as 0.
    const float p = range > 0.0 ? (float)((getValue() - getMinimum()) / range) : 0.0f;
    const float w = (float)getWidth();
    const float h = (float)getHeight();
    const juce::Colour colour(fillColour);

    g.setColour(colour.withAlpha((juce::uint8)0x80));
    if (bipolar)
    {
        // Example: p = 0.25 at height 80 fills from y 40 down 20 pixels.
        if (p < 0.5f)
            g.fillRect(1.0f, h / 2.0f, w - 2.0f, (0.5f - p) * h);
        else
            g.fillRect(1.0f, h - p * h, w - 2.0f, (p - 0.5f) * h);
    }
    else
    {
        g.fillRect(1, getHeight() - (int)(p * h), getWidth() - 2, (int)(p * h));
    }

    g.setColour(colour);
    // At h - p*h in both modes, the line marks the bar's end away from where it grows.
    g.fillRect(1.0f, h - p * h, w - 2.0f, 1.0f);
}

void SimpleSlider::mouseEnter(const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter(e);
    if (displayCallback != nullptr)
        displayCallback->showSliderValue(this);
}

void SimpleSlider::setOnDisplay(ZarnShowOnDisplayCallback* callback)
{
    displayCallback = callback;
}
