/*
 * Exports the sequencer pattern by dragging. A press clears the once-per-gesture flag, and the
 * first qualifying drag move writes the file and hands it to `startExternalDrag`. `exportPattern`
 * reads the step controller and the clock's speed factor from the core's auto voice controller and
 * returns an empty File when there is no core.
 */
#include "editor/ZarnMidiExportUi.h"

#include "editor/MidiPatternWriter.h"
#include "engine/ArpSeqClock.h"
#include "engine/AutoVoiceController.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "look/ZarnLookAndFeel.h"
#include "processor/ZarnCore.h"

// The default drag hands the desktop one file path, with moving turned off so the target copies it
// and the file stays in the temporary folder.
ZarnMidiExportUi::ZarnMidiExportUi()
    : juce::Label(juce::String(), juce::String()),
      exportFolder(juce::File::getSpecialLocation(juce::File::tempDirectory)),
      startExternalDrag(
          [](const juce::File& file)
          { juce::DragAndDropContainer::performExternalDragDropOfFiles({file.getFullPathName()}, false); })
{
}

ZarnMidiExportUi::~ZarnMidiExportUi() = default;

void ZarnMidiExportUi::mouseDown(const juce::MouseEvent& e)
{
    // Re-arms the export so that each new press can write exactly one file.
    exportedThisPress = false;
    juce::Label::mouseDown(e);
}

void ZarnMidiExportUi::mouseDrag(const juce::MouseEvent& e)
{
    juce::Label::mouseDrag(e);

    if (exportedThisPress)
        return;
    // While a drag-and-drop inside the editor is already running, no external drag is started on
    // top of it.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this))
        if (container->isDragAndDropActive())
            return;

    // The flag is set before writing, so a failed write is not retried on every later mouse move
    // of the same gesture.
    exportedThisPress = true;
    const auto file = exportPattern();
    if (file != juce::File() && startExternalDrag)
        startExternalDrag(file);
}

juce::File ZarnMidiExportUi::exportPattern() const
{
    if (core == nullptr)
        return {};
    auto& autoController = *core->getSynthEngine().voiceController->autoController;
    // The speed factor is read once, atomically, at the moment of export.
    return MidiPatternWriter::writePatternFile(autoController.getStepController(),
                                               autoController.getClock().speedFactor.load(), exportFolder);
}

void ZarnMidiExportUi::paint(juce::Graphics& g)
{
    const auto panel = findColour(ZarnLookAndFeel::panelColourId);
    const auto foreground = findColour(ZarnLookAndFeel::foregroundColourId);

    // The box is the panel colour blended 30% toward the foreground.
    g.setColour(panel.interpolatedWith(foreground, 0.3f));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 4.0f);

    g.setColour(foreground);
    // Bold 12-point text squeezed to 80% width, with an ellipsis if it still does not fit.
    g.setFont(juce::Font("Verdana", 12.0f, juce::Font::bold).withHorizontalScale(0.8f));
    g.drawText("MIDI DRAG & DROP", getLocalBounds(), juce::Justification::centred, true);
}
