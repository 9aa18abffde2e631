// What the panel does when its buttons are clicked or its sliders move, and its 200 ms status
// timer. Parameter controls need nothing from here beyond what their attachments do.
//
// A momentary button reports twice per press (on, then off), so the actions below run when the
// button reads on: once per press, at the press.

#include "editor/ZarnScalableComponent.h"

#include "processor/Params.h"
#include "processor/ZarnConstants.h"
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
} // namespace

void ZarnScalableComponent::sliderValueChanged(juce::Slider* slider)
{
    updateInfo(slider);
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
        const auto modeGroup = {static_cast<juce::Button*>(&polymode), static_cast<juce::Button*>(&arpenabled),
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

void ZarnScalableComponent::updateInfo(juce::Component*) {}

void ZarnScalableComponent::timerCallback()
{
    refreshPresetField();
}
