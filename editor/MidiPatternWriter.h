#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class SequencerStepController;

// The sequencer pattern as a Standard MIDI File: format 1, one track, 960 ticks per quarter note,
// notes on channel 1. Only the steps in use are written; a step lasts 240 / speedFactor ticks
// (speedFactor = steps per sixteenth note), paused steps keep their time and play nothing, and an
// envelope-slide step's note lasts 1.1 steps so that it overlaps the next note as a slide would.
namespace MidiPatternWriter
{
constexpr int ticksPerQuarterNote = 960;

// The pattern's notes with times in ticks, in time order (an event at the same time as earlier
// ones comes after them). Empty when the speed factor is not above 0 (no step length exists).
juce::MidiMessageSequence buildPatternEvents(const SequencerStepController& steps, float speedFactor);

// Writes the pattern as a MIDI file into the stream. False, with nothing written, when the speed
// factor is not above 0; otherwise the result of the write.
bool writePattern(const SequencerStepController& steps, float speedFactor, juce::OutputStream& out);

// Writes the pattern into a new file in `folder` named by a fresh random UUID (32 lower-case hex
// digits) plus ".mid". Returns the file only when it was written completely; a file that could not
// be finished is removed and an empty File returned.
juce::File writePatternFile(const SequencerStepController& steps, float speedFactor,
                            const juce::File& folder);
} // namespace MidiPatternWriter
