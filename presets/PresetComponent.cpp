/*
 * Builds the preset strip: initialize wires the chooser to the processor and editor, shows the
 * program's name or the factory-bank notice, and binds both arrows to their host-tree parameters;
 * resized lays the three out in one row.
 */
#include "presets/PresetComponent.h"

#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

PresetComponent::PresetComponent() = default;

PresetComponent::~PresetComponent()
{
    // The attachments hold listeners on the buttons, so they go first.
    presetUpAttachment.reset();
    presetDownAttachment.reset();
}

void PresetComponent::initialize(ZarnCore& core, juce::Component* editor)
{
    chooser.core = &core;
    chooser.editor = editor;

    presetDownButton.initialize(1, true, false);
    presetUpButton.initialize(0, true, false);
    for (auto* arrow : {&presetDownButton, &presetUpButton})
    {
        arrow->setToggleState(false, juce::dontSendNotification);
        addAndMakeVisible(*arrow);
    }

    // The name is shown first so that the notice, when due, replaces it rather than being
    // overwritten by it.
    chooser.refreshName();
    if (core.getProperties().isFactoryBankIncomplete())
        chooser.showNotice(PresetChooser::factoryPresetsNotInstalledNotice);
    addAndMakeVisible(chooser);

    auto& tree = *core.getParams().hostTree;
    // The attachments are made last, once the buttons are set up and added.
    presetDownAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
        tree, paramPresetDown, presetDownButton);
    presetUpAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
        tree, paramPresetUp, presetUpButton);
}

void PresetComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    presetDownButton.setBounds(0, 0, h, h);
    presetUpButton.setBounds(w - h, 0, h, h);
    // The field overlaps each arrow by one pixel.
    chooser.setBounds(h - 1, 0, w - 2 * h + 2, h);
}
