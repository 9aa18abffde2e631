/*
 * Carries the host tests' audio both ways: writeMidiFile turns second-stamped events into a
 * tick-stamped MIDI file, readWav loads a rendered WAV into a float buffer, and peakBetween reads
 * the loudest sample of a time window of that buffer.
 */
#include "support/RenderedAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace renderedaudio
{
juce::File writeMidiFile(const juce::File& file, const std::vector<TimedEvent>& events)
{
    // 960 ticks per quarter note at the file's default 120 BPM: 1920 ticks per second.
    juce::MidiMessageSequence track;
    for (const auto& e : events)
    {
        auto message = e.message;
        // Timestamps become ticks: an event at 0.5 s lands at tick 960, one quarter note in.
        message.setTimeStamp(e.seconds * 1920.0);
        track.addEvent(message);
    }
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote(960);
    midiFile.addTrack(track);
    // A JUCE FileOutputStream writes on at the end of an existing file, so an old file is removed
    // first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    midiFile.writeTo(stream);
    return file;
}

juce::AudioBuffer<float> readWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(file), true));
    juce::AudioBuffer<float> audio;
    if (reader == nullptr)
        return audio;
    audio.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&audio, 0, (int)reader->lengthInSamples, 0, true, true);
    return audio;
}

float peakBetween(const juce::AudioBuffer<float>& audio, double sampleRate, double fromSeconds,
                  double toSeconds)
{
    // Both ends are clamped into the buffer and `to` never precedes `from`, so a window past the
    // end or a reversed one gives a length of 0 and a peak of 0.
    const int from = juce::jlimit(0, audio.getNumSamples(), (int)(fromSeconds * sampleRate));
    const int to = juce::jlimit(from, audio.getNumSamples(), (int)(toSeconds * sampleRate));
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = juce::jmax(peak, audio.getMagnitude(ch, from, to - from));
    return peak;
}
} // namespace renderedaudio
