#pragma once

#include "editor/ZarnMpeButtonComponent.h"
#include "editor/ZarnMpeSliderComponent.h"
#include "editor/ZarnSkewKnobComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ZarnMpeProcessor;
class ZarnPropertiesBase;

// The "MPE SETTINGS" panel: MPE on or off, the two pressure/timbre mixes, rise and fall of the
// expression smoothing, bipolar timbre, the pressure skew curve and the settings lock. It writes
// the MPE processor's settings block directly (no parameters) and switches MPE only through the
// processor's requests, which the audio thread carries out. It re-reads the processor when shown
// and on every "StateChanged" the processor sends after applying a preset.
//
// The editor's panel owns it and shows it as a child of `parentPanel`, scaled by 0.8; it hides
// itself with its "X" button.
class ZarnMpeSettingsComponent : public juce::Component, public juce::ActionListener
{
public:
    static constexpr int panelWidth = 590;
    static constexpr int panelHeight = 400;
    static constexpr float shownScale = 0.8f;

    ZarnMpeSettingsComponent(ZarnPropertiesBase& properties, ZarnMpeProcessor& processor,
                             juce::Component& parentPanel, int designWidth, int designHeight);
    ~ZarnMpeSettingsComponent() override;

    // Copies the processor's MPE mode and settings into the controls.
    void updateSettings();
    // Places the panel, under its transform, centred on the parent panel (or, while that has no
    // size yet, on the design size).
    void centreOnParent();

    void actionListenerCallback(const juce::String& message) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    ZarnPropertiesBase& properties;
    ZarnMpeProcessor& processor;
    juce::Component& parentPanel;

    std::unique_ptr<ZarnMpeButtonComponent> onButton;
    std::unique_ptr<ZarnMpeSliderComponent> mpe1Knob;
    std::unique_ptr<ZarnMpeSliderComponent> mpe2Knob;
    std::unique_ptr<ZarnMpeSliderComponent> riseKnob;
    std::unique_ptr<ZarnMpeSliderComponent> fallKnob;
    std::unique_ptr<ZarnMpeButtonComponent> bipolarButton;
    std::unique_ptr<ZarnSkewKnobComponent> skewKnob;
    std::unique_ptr<ZarnMpeButtonComponent> closeButton;
    std::unique_ptr<ZarnMpeButtonComponent> lockButton;

private:
    void switchMpe(bool on);

    juce::Point<int> designParentSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnMpeSettingsComponent)
};
