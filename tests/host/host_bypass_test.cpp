#include <gtest/gtest.h>

#include "support/HostProcess.h"
#include "support/RenderedAudio.h"
#include "support/TestPaths.h"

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

using renderedaudio::peakBetween;
using renderedaudio::readWav;
using renderedaudio::TimedEvent;
using renderedaudio::writeMidiFile;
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
    const auto folder = testpaths::freshFolder("bypass");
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

            EXPECT_GT(peakBetween(audio, sampleRate, 0.10, 0.20), 0.01f)
                << "the note did not sound before the bypass";
            EXPECT_EQ(peakBetween(audio, sampleRate, 0.22, 0.60), 0.0f) << "sound while bypassed";
            EXPECT_LT(peakBetween(audio, sampleRate, 1.00, 1.40), 1.0e-4f)
                << "the note still sounds after the bypass";
            EXPECT_GT(peakBetween(audio, sampleRate, 1.45, 1.60), 0.01f) << "the next note is silent";
        }
    folder.deleteRecursively();
}
