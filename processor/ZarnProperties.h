#pragma once

#include "processor/ZarnPropertiesBase.h"

// The settings object of a processor, with the two MIDI switches mirrored at construction.
class ZarnProperties : public ZarnPropertiesBase
{
public:
    ZarnProperties();
    explicit ZarnProperties(const Setup& setup);
    ~ZarnProperties() override = default;

    // While set, incoming MIDI program changes are ignored. The audio thread reads it while the
    // preset menu toggles it, so it is an atomic.
    std::atomic<bool> midiProgramChangeDisabled { false };
    // The menu's view of "midioutputdisabled"; the audio thread reads isMidiOutputDisabledSetting().
    std::atomic<bool> midiOutputDisabled { false };

private:
    void readMidiSwitches();
};
