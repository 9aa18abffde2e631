// The preset strip of the editor panel (preset field, preset menu and the two stepping arrows) and
// the save icon's file dialog. The panel calls these at fixed points of its set-up, its button
// handling and its status timer.

#include "editor/ZarnScalableComponent.h"

#include "processor/ZarnCore.h"

// Set-up, first of the panel's controls: the strip gets the processor and the editor (the preset
// menu's "restore size" resizes the editor) and its place at the top of the panel.
void ZarnScalableComponent::initializePresetStrip(juce::Component* editor)
{
    presetComponent.initialize(*core, editor);
    presetComponent.setBounds(PresetComponent::stripBounds(getWidth()));
    addAndMakeVisible(presetComponent);
    // A save from the panel's icon that was not written says so in the preset field, as one from
    // the preset menu does.
    presetDialogs.onSaved = [this](bool written) { presetComponent.chooser.showSaveResult(written); };
    // A save that would cut a preset's long texts asks first, over the whole panel.
    presetDialogs.programSave.questionOwner = this;
    presetComponent.chooser.presetDialogs.programSave.questionOwner = this;
}

// The save icon was pressed.
void ZarnScalableComponent::saveIconPressed()
{
    presetDialogs.presetSave(*core);
}

// Status timer, first step: the preset field shows the current program name.
void ZarnScalableComponent::refreshPresetField()
{
    presetComponent.chooser.refreshName();
}
