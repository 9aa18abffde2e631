#pragma once

#include "look/ImageToggleButton.h"
#include "look/ZarnTempoLedSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class LfoReadout;

// A lamp that blinks with the LFO: every 50 ms it reads the LFO and lights while the triangle is
// in its upper half, or steadily while the LFO runs faster than 8 Hz (blinking that fast would only
// flicker). The lamp is an LED-only toggle button, a child at (0, 0, 18, 11).
class ZarnTempoLed : public juce::Component, public juce::Timer
{
public:
    static constexpr int pollIntervalMs = 50;
    static constexpr double steadyAboveHz = 8.0;

    ZarnTempoLed();
    ~ZarnTempoLed() override;

    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    // What the lamp reads; without a source it keeps its state.
    void setSource(std::unique_ptr<ZarnTempoLedSource> newSource);
    // Reads the engine's LFO, which must outlive the LED (the processor outlives every editor).
    void setLfo(const LfoReadout& lfo);

    // The lamp's state for a reading: on while the triangle is above 0, or above 8 Hz.
    static bool wantsLight(double triangle, double rateHz) noexcept
    {
        return triangle > 0.0 || rateHz > steadyAboveHz;
    }

    ImageToggleButton ledButton;
    bool ledOn = false;

private:
    std::unique_ptr<ZarnTempoLedSource> source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnTempoLed)
};
