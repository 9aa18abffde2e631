#pragma once

#include "look/ZarnButtonComponent.h"
#include "presets/PresetBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

    ZarnCore* core = nullptr; // not owned
    // Holds the dialog launched last; the button's end closes a dialog still open.
    PresetBrowser presetDialogs;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnLoadSequencerPreset)
};
