/*
 * A lamp that polls an LFO reading on a timer and mirrors it on a toggle button. Its own area is
 * filled with the panel colour, slightly darkened.
 */
#include "look/ZarnTempoLed.h"

#include "look/LfoTempoLedSource.h"
#include "look/ZarnLookAndFeel.h"

ZarnTempoLed::ZarnTempoLed()
{
    // Opaque is correct because paint fills the whole bounds.
    setOpaque(true);
}

ZarnTempoLed::~ZarnTempoLed()
{
    stopTimer();
}

void ZarnTempoLed::setSource(std::unique_ptr<ZarnTempoLedSource> newSource)
{
    source = std::move(newSource);
}

void ZarnTempoLed::setLfo(const LfoReadout& lfo)
{
    setSource(std::make_unique<LfoTempoLedSource>(lfo));
}

void ZarnTempoLed::paint(juce::Graphics& g)
{
    const auto panel = findColour(ZarnLookAndFeel::panelColourId);
    // Darkens each channel by about 9 %, keeping alpha: a red of 110 becomes 100.
    const float factor = 1.0f / 1.1f;
    g.setColour(juce::Colour((juce::uint8)((float)panel.getRed() * factor),
                             (juce::uint8)((float)panel.getGreen() * factor),
                             (juce::uint8)((float)panel.getBlue() * factor), panel.getAlpha()));
    g.fillRect(-1, -1, getWidth() + 2, getHeight() + 2);
}

void ZarnTempoLed::timerCallback()
{
    if (source == nullptr)
        return;

    const bool wanted = wantsLight(source->getTriangleValue(), source->getRateHz());
    // Touches the button only on a change, so steady polls cause no repaints.
    if (wanted == ledOn)
        return;

    ledOn = wanted;
    // No notification, so listeners of the button are not called by blinking.
    ledButton.setToggleState(wanted, juce::dontSendNotification);
}
