#pragma once

#include "look/ZarnShowOnDisplayCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ZarnDisplayParemterChangedCallback;

// The framework's two-way binding of a slider to a parameter, plus the parameter display: when the
// pointer enters the control it asks to be shown, and while its parameter is on show every value
// change reaches the display. Every continuous control of the panel and the two wheels are bound
// through it.
//
// The id is kept by reference: pass one of the global parameter-id constants, which outlive every
// editor. A control that cannot report itself is still bound; it only never asks to be shown.
class ZarnSliderAttachment : public juce::Slider::Listener,
                             public juce::AudioProcessorValueTreeState::SliderAttachment,
                             public ZarnShowOnDisplayCallback
{
public:
    ZarnSliderAttachment(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                         juce::Slider& slider, ZarnDisplayParemterChangedCallback* display);
    // Stops listening and takes itself off the control, so a control that outlives its attachment
    // never calls into a deleted object.
    ~ZarnSliderAttachment() override;

    void sliderValueChanged(juce::Slider*) override;
    void showSliderValue(juce::Slider*) override;

    const juce::String& parameterId;
    ZarnDisplayParemterChangedCallback* display; // not owned
    juce::Slider& slider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnSliderAttachment)
};
