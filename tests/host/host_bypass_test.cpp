#include <gtest/gtest.h>

#include "support/HostProcess.h"

#include <juce_audio_formats/juce_audio_formats.h>

// The host's bypass switch on the built plug-ins: the VST3 through JUCE's bypassed processing (the
// plug-in's bypass parameter), the VST2 through its bypass call. What ends a note while the host
// bypasses the plug-in must still end it: the note may not sound on when the bypass ends.
namespace
{
constexpr double sampleRate = 48000.0;

struct Deliverable
{
    const char* label;
    juce::File file;
};

std::vector<Deliverable> deliverables()
{
    return {{"VST3", hostprocess::builtVst3Bundle()}, {"VST2", hostprocess::builtVst2Library()}};
}

struct TimedEvent
{
    double seconds;
    juce::MidiMessage message;
};

juce::File writeMidiFile(const juce::File& file, const std::vector<TimedEvent>& events)
{
    // 960 ticks per quarter note at the file's default 120 BPM: 1920 ticks per second.
    juce::MidiMessageSequence track;
    for (const auto& e : events)
    {
        auto message = e.message;
        message.setTimeStamp(e.seconds * 1920.0);
        track.addEvent(message);
    }
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote(960);
    midiFile.addTrack(track);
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

float peakBetween(const juce::AudioBuffer<float>& audio, double fromSeconds, double toSeconds)
{
    const int from = (int)(fromSeconds * sampleRate);
    const int to = juce::jmin(audio.getNumSamples(), (int)(toSeconds * sampleRate));
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = juce::jmax(peak, audio.getMagnitude(ch, from, juce::jmax(0, to - from)));
    return peak;
}
} // namespace

// A note is played, the host bypasses the plug-in, whatever ends the note arrives, the bypass
// ends: from then on the plug-in is silent, as it is while bypassed, and it plays the next note.
TEST(HostBypass, WhatEndsANoteWhileBypassedEndsIt)
{
    const auto channel = 1;
    struct Case
    {
        const char* name;
        const char* polymode;
        std::vector<TimedEvent> ending; // besides the note-on at 0.05 s; all before the bypass ends
    };
    const std::vector<Case> cases = {
        {"note-off", "0", {{0.40, juce::MidiMessage::noteOff(channel, 60)}}},
        {"note-on with velocity 0", "1", {{0.40, juce::MidiMessage::noteOn(channel, 60, (juce::uint8)0)}}},
        {"pedal-up",
         "1",
         {{0.08, juce::MidiMessage::controllerEvent(channel, 64, 127)},
          {0.12, juce::MidiMessage::noteOff(channel, 60)},
          {0.40, juce::MidiMessage::controllerEvent(channel, 64, 0)}}},
        {"all-notes-off", "1", {{0.40, juce::MidiMessage::allNotesOff(channel)}}},
        {"all-sound-off", "1", {{0.40, juce::MidiMessage::allSoundOff(channel)}}},
    };
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("quendel-bypass", "", false);
    ASSERT_TRUE(folder.createDirectory().wasOk());

    for (const auto& d : deliverables())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(d.label) + ", " + c.name);
            auto events = c.ending;
            events.push_back({0.05, juce::MidiMessage::noteOn(channel, 60, (juce::uint8)110)});
            // The next note after the bypass, and its end.
            events.push_back({1.40, juce::MidiMessage::noteOn(channel, 64, (juce::uint8)110)});
            events.push_back({1.60, juce::MidiMessage::noteOff(channel, 64)});
            const auto midi = writeMidiFile(folder.getChildFile("phrase.mid"), events);
            const auto wavFile = folder.getChildFile(juce::String(d.label) + ".wav");

            const auto r =
                hostprocess::run({"render", d.file.getFullPathName(), "--out", wavFile.getFullPathName(),
                                  "--midi", midi.getFullPathName(), "--seconds", "1.8", "--set",
                                  "Polymode=" + juce::String(c.polymode), "--bypass", "0.2:0.6"});
            ASSERT_EQ(r.exitCode, 0) << r.output;
            EXPECT_EQ(r.value("bypass-switches"), "2") << r.output;
            const auto audio = readWav(wavFile);
            ASSERT_GE(audio.getNumSamples(), (int)(1.8 * sampleRate)) << r.output;

            EXPECT_GT(peakBetween(audio, 0.10, 0.20), 0.01f) << "the note did not sound before the bypass";
            EXPECT_EQ(peakBetween(audio, 0.22, 0.60), 0.0f) << "sound while bypassed";
            EXPECT_LT(peakBetween(audio, 1.00, 1.40), 1.0e-4f) << "the note still sounds after the bypass";
            EXPECT_GT(peakBetween(audio, 1.45, 1.60), 0.01f) << "the next note is silent";
        }
    folder.deleteRecursively();
}
