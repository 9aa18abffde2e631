#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "look/ZarnArrowButton.h"
#include "presets/PresetChooser.h"

#include <memory>

class ZarnCore;

// The preset strip: the preset field between two arrows that step to the previous and the next
// preset file (bound to "presetdown" and "presetup").
class PresetComponent : public juce::Component
{
public:
    // The strip's place and size in the panel's design coordinates (panel width / 2 - 130, 13).
    static constexpr int stripWidth = 300;
    static constexpr int stripHeight = 28;
    static constexpr int stripY = 13;
    static juce::Rectangle<int> stripBounds(int panelWidth)
    {
        return {panelWidth / 2 - 130, stripY, stripWidth, stripHeight};
    }

    PresetComponent();
    ~PresetComponent() override;

    // The owner's set-up: the processor and the editor for the menu, the arrows (off, left and
    // right) bound to their parameters, the field showing the program's name.
    void initialize(ZarnCore& core, juce::Component* editor);

    void resized() override;

    PresetChooser chooser;
    ZarnArrowButton presetDownButton;
    ZarnArrowButton presetUpButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> presetDownAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> presetUpAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetComponent)
};
