#include "editor/MpeKeyboardMidiSender.h"

#include "processor/KeyboardBridge.h"

MpeKeyboardMidiSender::MpeKeyboardMidiSender(juce::MPEInstrument& mpeInstrument,
                                             KeyboardBridge& keyboardBridge)
    : instrument(mpeInstrument), bridge(keyboardBridge)
{
    instrument.addListener(this);
}

MpeKeyboardMidiSender::~MpeKeyboardMidiSender()
{
    instrument.removeListener(this);
}

void MpeKeyboardMidiSender::post(const juce::MidiMessage& message)
{
    bridge.postFromEditor(message);
}

void MpeKeyboardMidiSender::noteAdded(juce::MPENote note)
{
    // The note's starting expression goes first, so the processor's instrument starts the note
    // exactly as the editor's did (a new MPE note takes the last values sent on its channel).
    const int channel = note.midiChannel;
    post(juce::MidiMessage::pitchWheel(channel, note.pitchbend.as14BitInt()));
    post(juce::MidiMessage::channelPressureChange(channel, note.pressure.as7BitInt()));
    post(juce::MidiMessage::controllerEvent(channel, timbreController, note.timbre.as7BitInt()));
    // A note-on of velocity 0 would be read as a note-off.
    post(juce::MidiMessage::noteOn(channel, note.initialNote,
                                   (juce::uint8)juce::jmax(1, note.noteOnVelocity.as7BitInt())));
}

void MpeKeyboardMidiSender::notePressureChanged(juce::MPENote note)
{
    post(juce::MidiMessage::channelPressureChange(note.midiChannel, note.pressure.as7BitInt()));
}

void MpeKeyboardMidiSender::notePitchbendChanged(juce::MPENote note)
{
    post(juce::MidiMessage::pitchWheel(note.midiChannel, note.pitchbend.as14BitInt()));
}

void MpeKeyboardMidiSender::noteTimbreChanged(juce::MPENote note)
{
    post(juce::MidiMessage::controllerEvent(note.midiChannel, timbreController, note.timbre.as7BitInt()));
}

void MpeKeyboardMidiSender::noteReleased(juce::MPENote note)
{
    post(juce::MidiMessage::noteOff(note.midiChannel, note.initialNote,
                                    (juce::uint8)note.noteOffVelocity.as7BitInt()));
}
