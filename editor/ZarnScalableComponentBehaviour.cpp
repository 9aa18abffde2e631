// What the panel does when its buttons are clicked or its sliders move, and its 200 ms status
// timer. Parameter controls need nothing from here beyond what their attachments do.
//
// A momentary button reports twice per press (on, then off), so the actions below run when the
// button reads on: once per press, at the press.

#include "editor/ZarnScalableComponent.h"

#include "editor/TuningStatus.h"
#include "engine/AutoVoiceController.h"
#include "engine/ParamHelper.h"
#include "engine/SequencerStepController.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

namespace
{
// Switches the other buttons of an exclusive group off, each with click and state notifications so
// that its attachment writes 0 to its parameter. Buttons already off send nothing.
void switchOffOthers(juce::Button* pressed, std::initializer_list<juce::Button*> group)
{
    for (auto* other : group)
        if (other != pressed && other->getToggleState())
            other->setToggleState(false, juce::sendNotificationSync);
}

bool isIn(juce::Button* button, std::initializer_list<juce::Button*> group)
{
    for (auto* member : group)
        if (member == button)
            return true;
    return false;
}

// The fine-tune knob's 0..1 as -1..+1 with two decimals; a value that rounds to zero reads 0.00,
// never -0.00.
juce::String fineTuneText(double knobValue)
{
    const double tune = std::round((2.0 * knobValue - 1.0) * 100.0) / 100.0;
    return juce::String(tune == 0.0 ? 0.0 : tune, 2);
}

void setLabel(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
}
} // namespace

void ZarnScalableComponent::sliderValueChanged(juce::Slider* slider)
{
    updateInfo(slider);
}

// Undo and redo work in steps of one gesture: a drag of a slider is one step, and whatever else
// changed the parameters in one timer period (a click, a preset load, automation) is another. The
// framework writes parameter changes into the undoable tree only on its own timer, so the pending
// changes are written first: they belong to the step before.
void ZarnScalableComponent::startUndoStep()
{
    auto& params = core->getParams();
    params.hostTree->copyState(); // writes the pending parameter values into the tree
    params.undoManager.beginNewTransaction();
}

void ZarnScalableComponent::sliderDragStarted(juce::Slider*)
{
    if (slidersBeingDragged++ == 0)
        startUndoStep();
}

void ZarnScalableComponent::sliderDragEnded(juce::Slider*)
{
    slidersBeingDragged = juce::jmax(0, slidersBeingDragged - 1);
}

void ZarnScalableComponent::buttonClicked(juce::Button* button)
{
    const bool on = button->getToggleState();

    if (button == &editNoteLengthButton)
        editNoteLengthClicked();
    if (button == browserButton.get() && on)
        browserIconPressed();
    if (button == saveButton.get() && on)
        saveIconPressed();
    if (button == undoButton.get() && on)
        core->getParams().undoManager.undo();
    if (button == redoButton.get() && on)
        core->getParams().undoManager.redo();
    if (button == &logoHotspotButton)
    {
        logoPanel.setVisible(true);
        if (logoPanel.getParentComponent() != this)
            addAndMakeVisible(logoPanel);
    }
    if (button == &colorButton && on)
    {
        colourTheme = (colourTheme + 1) % numThemes;
        core->getProperties().getUserSettings()->setValue(backgroundColourTypeProperty, colourTheme);
        setLookAndFeelColours();
    }

    // While the attachments are being made a button only takes over the stored state: answering
    // it here would rewrite stored parameters (a different sound, a modified project) merely
    // because the editor was opened.
    if (on && !attachingControls)
    {
        const auto modeGroup = {static_cast<juce::Button*>(&polymode),
                                static_cast<juce::Button*>(&arpenabled),
                                static_cast<juce::Button*>(&seqenabled)};
        const auto fmGroup = {static_cast<juce::Button*>(&fmsaw), static_cast<juce::Button*>(&fmpulse),
                              static_cast<juce::Button*>(&fmsubosc), static_cast<juce::Button*>(&fmnoise)};
        if (isIn(button, modeGroup))
            switchOffOthers(button, modeGroup);
        if (isIn(button, fmGroup))
            switchOffOthers(button, fmGroup);
    }

    updateInfo(button);
}

// Refreshes the value label that belongs to the changed control; other controls have none.
void ZarnScalableComponent::updateInfo(juce::Component* changed)
{
    auto& params = core->getParams();
    if (changed == &lforate || changed == &lfosync)
        setLabel(lfoRateLabel, params.lfoRateText.getText());
    else if (changed == &arpseqtempo || changed == &arpseqsyncenabled)
        setLabel(arpRateLabel, params.arpSeqRateText.getText());
    else if (changed == &arpseqlength)
    {
        const auto& steps = core->getSynthEngine().voiceController->autoController->getStepController();
        setLabel(arpStepsLabel, juce::String(steps.numberOfSteps.load()) + " Steps");
    }
    else if (changed == &masterfinetune)
        setLabel(fineTuneLabel, fineTuneText(masterfinetune.getValue()));
}

// Polls what the processor changes on its own: the program name, the rate texts (the engine
// re-times them with the host tempo), the step count, the fine tune and the tuning state.
void ZarnScalableComponent::timerCallback()
{
    refreshPresetField();
    setLabel(arpRateLabel, core->getParams().arpSeqRateText.getText());
    setLabel(lfoRateLabel, core->getParams().lfoRateText.getText());
    updateInfo(&arpseqlength);
    setLabel(fineTuneLabel, fineTuneText(masterfinetune.getValue()));

    if (slidersBeingDragged == 0)
        startUndoStep();

    const auto& helper = *core->getSynthEngine().paramHelper;
    setLabel(tuningStatusLabel, TuningStatus::text(helper.mtsActive.get(), helper.mtsClient,
                                                   helper.getTuningName(), helper.getUnreadTuningFile()));
}
