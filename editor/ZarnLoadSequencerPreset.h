#pragma once

#include "look/ZarnButtonComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ZarnCore;

// The step editor's "LOAD" button: a press opens the preset load dialog and takes over only the
// sequencer part (step count and steps) of the chosen preset file; the program's name, path and
// sound stay as they are.
class ZarnLoadSequencerPreset : public ZarnButtonComponent
{
public:
    ZarnLoadSequencerPreset();
    ~ZarnLoadSequencerPreset() override;

    void mouseDown(const juce::MouseEvent& e) override;

    // What the dialog does with its result: a sequencer-only load of the file; nothing for an
    // empty (cancelled) choice.
    static void loadChosenFile(ZarnCore& core, const juce::File& chosen);

    ZarnCore* core = nullptr; // not owned

private:
    // The last launched dialog; replacing or deleting it closes a dialog still open.
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnLoadSequencerPreset)
};
