#include <gtest/gtest.h>

#include "support/HostProcess.h"
#include "support/RenderedAudio.h"
#include "support/TestPaths.h"

// What ends every note, on the built plug-ins in mono mode (the default): the PANIC control,
// all-notes-off (123) and all-sound-off (120), as hosts send them at transport stops and loop ends.
// A mode switch from poly to mono still leaves the sounding note to the mono voice.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int channel = 1;
using renderedaudio::TimedEvent;

struct PanicCase
{
    const char* name;
    std::vector<TimedEvent> events; // besides the held note (0.05 s to 1.6 s)
    juce::StringArray hostOptions;  // the host's parameter changes
    bool noteEnds;
};
} // namespace

TEST(Panic, EndsTheMonoNoteInBothFormats)
{
    const std::vector<PanicCase> cases = {
        {"all notes off", {{0.5, juce::MidiMessage::allNotesOff(channel)}}, {}, true},
        {"all sound off", {{0.5, juce::MidiMessage::allSoundOff(channel)}}, {}, true},
        {"PANIC pressed and let go", {}, {"--set-at", "0.5:Panic=1", "--set-at", "0.55:Panic=0"}, true},
        {"poly switched to mono", {}, {"--set", "Polymode=1", "--set-at", "0.5:Polymode=0"}, false},
    };
    const auto folder = testpaths::freshFolder("panic");
    ASSERT_TRUE(folder.createDirectory().wasOk());

    for (const auto& [label, plugin] : {std::pair{"VST3", hostprocess::builtVst3Bundle()},
                                        std::pair{"VST2", hostprocess::builtVst2Library()}})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(label) + ", " + c.name);
            auto events = c.events;
            events.push_back({0.05, juce::MidiMessage::noteOn(channel, 57, (juce::uint8)110)});
            events.push_back({1.6, juce::MidiMessage::noteOff(channel, 57)});
            const auto midi = renderedaudio::writeMidiFile(folder.getChildFile("phrase.mid"), events);
            const auto wavFile = folder.getChildFile(juce::String(label) + ".wav");

            juce::StringArray args{"render", plugin.getFullPathName(), "--out",     wavFile.getFullPathName(),
                                   "--midi", midi.getFullPathName(),   "--seconds", "1.7"};
            args.addArray(c.hostOptions);
            const auto r = hostprocess::run(args);
            ASSERT_EQ(r.exitCode, 0) << r.output;
            const auto audio = renderedaudio::readWav(wavFile);
            ASSERT_GE(audio.getNumSamples(), (int)(1.7 * sampleRate)) << r.output;

            EXPECT_GT(renderedaudio::peakBetween(audio, sampleRate, 0.2, 0.5), 0.01f)
                << "the note did not sound";
            const auto after = renderedaudio::peakBetween(audio, sampleRate, 1.0, 1.6);
            if (c.noteEnds)
                EXPECT_LT(after, 1.0e-4f) << "the mono note still sounds";
            else
                EXPECT_GT(after, 0.01f) << "the mono voice lost its note";
        }
    folder.deleteRecursively();
}
