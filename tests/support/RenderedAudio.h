#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// What the host tests hand the headless host and read back from it: a phrase as a MIDI file, the
// rendered WAV file, and levels over stretches of it.
namespace renderedaudio
{
struct TimedEvent
{
    double seconds;
    juce::MidiMessage message;
};

// Writes the events as a one-track MIDI file at the file's default 120 BPM and returns the file.
juce::File writeMidiFile(const juce::File& file, const std::vector<TimedEvent>& events);

// The samples of a WAV file (no channels when it cannot be read).
juce::AudioBuffer<float> readWav(const juce::File& file);

// The largest magnitude over every channel between the two times.
float peakBetween(const juce::AudioBuffer<float>& audio, double sampleRate, double fromSeconds,
                  double toSeconds);
} // namespace renderedaudio
