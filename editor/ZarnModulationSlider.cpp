#include "editor/ZarnModulationSlider.h"

#include "look/ZarnShowOnDisplayCallback.h"

#include <cmath>

namespace
{
// Each of red, green and blue divided by `factor` and truncated; alpha kept.
juce::Colour darkenedChannels(juce::Colour c, float factor)
{
    const auto scale = [factor](juce::uint8 v) { return (juce::uint8)((float)v / factor); };
    return juce::Colour(scale(c.getRed()), scale(c.getGreen()), scale(c.getBlue()), c.getAlpha());
}
} // namespace

ZarnModulationSlider::ZarnModulationSlider()
{
    setRange(0.0, 1.0, 0.0000001);
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setMouseDragSensitivity(200);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
}

void ZarnModulationSlider::setOnDisplay(ZarnShowOnDisplayCallback* callback)
{
    displayCallback = callback;
}

void ZarnModulationSlider::showOnDisplay()
{
    if (displayCallback != nullptr)
        displayCallback->showSliderValue(this);
}

void ZarnModulationSlider::mouseEnter(const juce::MouseEvent& event)
{
    juce::Slider::mouseEnter(event);
    showOnDisplay();
}

void ZarnModulationSlider::mouseDrag(const juce::MouseEvent& event)
{
    if (isEnabled())
        juce::Slider::mouseDrag(event);
    // Also while disabled, and even when another parameter was on show: the display follows the
    // wheel under the hand.
    showOnDisplay();
}

void ZarnModulationSlider::mouseUp(const juce::MouseEvent& event)
{
    juce::Slider::mouseUp(event);
    if (springBack)
        setValue(0.5, juce::sendNotificationSync);
}

void ZarnModulationSlider::resized()
{
    // A drag over the wheel's whole height covers the whole range. The framework's own layout is
    // skipped: the wheel has no text box.
    setMouseDragSensitivity(getHeight() > 0 ? getHeight() : 100);
}

juce::Rectangle<float> ZarnModulationSlider::handleArea() const
{
    const auto v = (float)getValue();
    const float handleHeight = 18.0f - 16.0f * std::abs(v - 0.5f);
    const float top = ((float)getHeight() - 6.0f - handleHeight) * (1.0f - v) + 3.0f;
    return {3.0f, top, (float)getWidth() - 6.0f, handleHeight};
}

void ZarnModulationSlider::paint(juce::Graphics& g)
{
    const juce::Rectangle<float> body(1.0f, 1.0f, (float)getWidth() - 2.0f, (float)getHeight() - 2.0f);
    const auto handle = handleArea();

    if (!mpeMode)
    {
        g.setColour(accentColour.interpolatedWith(backgroundColour, 0.8f));
        g.fillRoundedRectangle(body, 1.0f);
        g.setColour(accentColour);
        g.fillRoundedRectangle(handle, 1.0f);
        return;
    }

    g.setColour(darkenedChannels(darkenedChannels(backgroundColour, 1.1f), 1.0f / 0.9803922f));
    g.fillRoundedRectangle(body, 2.0f);
    g.setColour(accentColour.withAlpha((juce::uint8)0x80));
    g.drawRoundedRectangle(body, 2.0f, 2.0f);
    g.setColour(accentColour.withAlpha((juce::uint8)0x99));
    g.drawRoundedRectangle(handle, 1.0f, 1.0f);
}
