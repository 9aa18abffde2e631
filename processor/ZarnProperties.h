#pragma once

#include "processor/ZarnPropertiesBase.h"

// The settings object of a processor, with the two MIDI switches mirrored at construction.
class ZarnProperties : public ZarnPropertiesBase
{
public:
    ZarnProperties();
    explicit ZarnProperties(const Setup& setup);
    ~ZarnProperties() override = default;

    // While set, incoming MIDI program changes are ignored.
    bool midiProgramChangeDisabled = false;
    // The menu's view of "midioutputdisabled"; the audio thread reads isMidiOutputDisabledSetting().
    bool midiOutputDisabled = false;

private:
    void readMidiSwitches();
};
