#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class KeyboardBridge;

// Turns what the on-screen MPE keyboard plays on the editor's own MPE instrument into MIDI for the
// processor: each note with its expression, pressure, pitch bend and timbre as channel messages on
// the note's channel, posted to the keyboard bridge, which merges them into the next audio block
// ahead of the MIDI dispatch. The processor's instrument thus receives them on the audio thread
// like the MIDI of an MPE controller.
//
// Message thread only: it listens to an instrument that only the message thread plays.
class MpeKeyboardMidiSender : public juce::MPEInstrument::Listener
{
public:
    MpeKeyboardMidiSender(juce::MPEInstrument& instrument, KeyboardBridge& bridge);
    ~MpeKeyboardMidiSender() override;

    void noteAdded(juce::MPENote newNote) override;
    void notePressureChanged(juce::MPENote changedNote) override;
    void notePitchbendChanged(juce::MPENote changedNote) override;
    void noteTimbreChanged(juce::MPENote changedNote) override;
    void noteReleased(juce::MPENote finishedNote) override;

    // The controller that carries timbre in MPE.
    static constexpr int timbreController = 74;

private:
    void post(const juce::MidiMessage& message);

    juce::MPEInstrument& instrument;
    KeyboardBridge& bridge;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MpeKeyboardMidiSender)
};
