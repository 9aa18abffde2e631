#include "editor/ZarnLoadSequencerPreset.h"

#include "processor/ZarnConstants.h"
#include "processor/ZarnCore.h"

ZarnLoadSequencerPreset::ZarnLoadSequencerPreset() = default;

ZarnLoadSequencerPreset::~ZarnLoadSequencerPreset() = default;

void ZarnLoadSequencerPreset::mouseDown(const juce::MouseEvent& e)
{
    ZarnButtonComponent::mouseDown(e);
    if (core == nullptr)
        return;

    fileChooser = std::make_unique<juce::FileChooser>("Please choose a valid preset.",
                                                      juce::File(core->getDefaultPresetDirectory()),
                                                      "*." + presetFileNameExtension, true, false, nullptr);
    auto* processor = core;
    fileChooser->launchAsync(
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [processor](const juce::FileChooser& chooser) { loadChosenFile(*processor, chooser.getResult()); });
}

void ZarnLoadSequencerPreset::loadChosenFile(ZarnCore& core, const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;
    core.loadPresetByFile(chosen, true, true);
}
