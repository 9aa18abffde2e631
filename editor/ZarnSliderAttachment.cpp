/*
 * Binds a slider to a tree parameter through the framework attachment and also feeds the parameter
 * display. The constructor registers this object as value listener and, when the slider supports
 * it, as its display callback; the destructor undoes both.
 */
#include "editor/ZarnSliderAttachment.h"

#include "editor/ZarnDisplayParemterChangedCallback.h"
#include "look/ZarnSetOnDisplay.h"

ZarnSliderAttachment::ZarnSliderAttachment(juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                           juce::Slider& boundSlider,
                                           ZarnDisplayParemterChangedCallback* target)
    : juce::AudioProcessorValueTreeState::SliderAttachment(tree, id, boundSlider), parameterId(id),
      display(target), slider(boundSlider)
{
    // A failed reference cast would throw through the host's editor creation; a control without
    // the display side simply stays silent towards the display.
    if (auto* reporter = dynamic_cast<ZarnSetOnDisplay*>(&slider))
        reporter->setOnDisplay(this);
    slider.addListener(this);
}

ZarnSliderAttachment::~ZarnSliderAttachment()
{
    slider.removeListener(this);
    if (auto* reporter = dynamic_cast<ZarnSetOnDisplay*>(&slider))
        reporter->setOnDisplay(nullptr);
}

// Reports every value change through the "IfActive" call, while showSliderValue calls the
// display's unconditional form.
void ZarnSliderAttachment::sliderValueChanged(juce::Slider*)
{
    if (display != nullptr)
        display->showParameterValueIfActive(parameterId, (float)slider.getValue());
}

void ZarnSliderAttachment::showSliderValue(juce::Slider*)
{
    if (display != nullptr)
        display->showParameterValue(parameterId, (float)slider.getValue());
}
