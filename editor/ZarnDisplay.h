#pragma once

#include "editor/ZarnDisplayParemterChangedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ZarnCore;

// The panel's small green display: the current program name and, once the user has pointed at a
// continuous control, that control's parameter name and value text. It never formats a value
// itself: a show request only stores the id and the value, and a 100 ms timer fetches the texts
// from the parameter registry, so dragging a control costs a float and a flag per change.
//
// Two layouts: from a height of 51 up, program name, parameter name and value on three lines;
// below that, one line with the parameter name (the program name until a parameter was shown) on
// the left and the value on the right.
class ZarnDisplay : public ZarnDisplayParemterChangedCallback, public juce::Component, public juce::Timer
{
public:
    static constexpr int timerPeriodMs = 100;
    static constexpr int maximumNameLength = 50;
    static constexpr int maximumValueLength = 20;
    static constexpr int largeLayoutMinimumHeight = 51;

    explicit ZarnDisplay(ZarnCore* processor);
    ~ZarnDisplay() override;

    void showParameterValue(juce::String name, juce::String valueText) override;
    void showParameterValue(juce::String parameterId, float value) override;
    void showParameterValueIfActive(juce::String parameterId, float value) override;

    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    // The display's face: its green dimmed towards the frame colour and darkened (0xff637f55).
    static juce::Colour faceColour();

    juce::String valueText;
    juce::String parameterNameText;
    juce::String shownProgramName;
    bool needsUpdate = false;
    juce::String shownParameterId;
    float pendingValue = 0.0f;
    ZarnCore* core = nullptr; // not owned; the processor outlives every editor

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnDisplay)
};
