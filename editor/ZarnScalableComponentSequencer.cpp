// The sequencer's part of the editor panel: its step editor, the "LOAD" button, the note-length
// edit button and the MIDI drag-out label. The panel calls these at fixed points of its
// construction, set-up, theme change and button handling; where they sit on the panel is decided
// by the panel's layout (ZarnScalableComponentLayout.cpp).

#include "editor/ZarnScalableComponent.h"

#include "engine/AutoVoiceController.h"
#include "engine/SequencerStepController.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "processor/ZarnCore.h"

// Constructor: the step editor is built here and placed and added by showSequencerEditor().
// Its cells edit the engine's step store and tell the processor (as change broadcaster) after their
// menu actions.
void ZarnScalableComponent::createSequencerEditor(ZarnCore* processor)
{
    sequencerEditor = std::make_unique<PanelSequencerEditor>(
        processor, processor->getSynthEngine().voiceController->autoController->getStepController());
}

// Set-up, in the control table's order after the sequencer's own buttons.
void ZarnScalableComponent::initializeSequencerMembers()
{
    loadSequencerButton.initialize("LOAD", 1);
    loadSequencerButton.setToggleState(false, juce::dontSendNotification);
    loadSequencerButton.core = core;
    // Where its dialog cannot name the chosen file, the panel says so.
    loadSequencerButton.presetDialogs.programSave.questionOwner = this;
    addAndMakeVisible(loadSequencerButton);

    editNoteLengthButton.initialize("EDIT NOTE LENGTH", 0);
    editNoteLengthButton.setToggleState(false, juce::dontSendNotification);
    addAndMakeVisible(editNoteLengthButton);
    editNoteLengthButton.addListener(this);

    midiExportLabel.core = core;
    addAndMakeVisible(midiExportLabel);
}

// Set-up, after the colour theme: the step editor joins the panel and re-reads the steps.
void ZarnScalableComponent::showSequencerEditor()
{
    addAndMakeVisible(*sequencerEditor);
    core->getSynthEngine().voiceController->autoController->getStepController().changed = true;
}

// The note-length edit button was clicked (on or off).
void ZarnScalableComponent::editNoteLengthClicked()
{
    applyEditNoteLengthToggle(editNoteLengthButton, *sequencerEditor);
}

// Theme change: the step cells read the theme's colours anew.
void ZarnScalableComponent::refreshSequencerColours()
{
    if (sequencerEditor == nullptr)
        return;
    sequencerEditor->stepRow->refreshData(true);
    sequencerEditor->repaint();
}
