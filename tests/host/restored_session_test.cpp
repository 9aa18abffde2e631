/*
 * Saves one session, then renders it again under every home and timing and checks that each render
 * matches the first. One render in an empty home sets a sound with the host's --set options and
 * writes the plug-in's state to a file. Each later render starts from a wiped HOME, may hold a
 * different default preset, and loads that state with one timing option. The first render of each
 * format is the reference and must not be silent; every other render must match it sample by
 * sample. The work folder, the reused "home" folder and render.wav are shared by all renders and
 * overwritten each time.
 */
#include <gtest/gtest.h>

#include "support/HostProcess.h"
#include "support/RenderedAudio.h"
#include "support/TestPaths.h"

// A session saved with the plug-in must sound the same when it is opened again, whatever the
// user's preset folder holds (the default preset an instance starts with) and however the host
// times the restore against preparing and rendering. Each render runs the built plug-in in the
// project's host with a HOME of its own.
namespace
{
// Seconds are turned into sample indices with this rate, and no rate is passed to the host, so the
// windows below assume the host writes 48 kHz audio.
constexpr double sessionRate = 48000.0;

// Pairs a label, used in traces and the session file's name, with the built plug-in's file.
struct Deliverable
{
    const char* label;
    juce::File file;
};

// Any folder of that name from an earlier render is deleted first, so each render starts in an
// empty home. The false argument keeps the deletion from following symbolic links.
juce::File newHome(const juce::File& parent, const juce::String& name)
{
    const auto home = parent.getChildFile(name);
    home.deleteRecursively(false);
    home.createDirectory();
    return home;
}

// The host runs through env so that HOME changes for the host's process only, not for this test.
// env takes the NAME=value pair, then the program, then its arguments.
hostprocess::Result runHostIn(const juce::File& home, const juce::StringArray& arguments)
{
    juce::StringArray command{"HOME=" + home.getFullPathName(),
                              hostprocess::hostExecutable().getFullPathName()};
    command.addArray(arguments);
    return hostprocess::runProgram(juce::File("/usr/bin/env"), command);
}

// One held note at 1.0-1.8 s, and before it controller 74 at 0, which the session has not learnt.
juce::File writeSessionMidi(const juce::File& file)
{
    // The controller comes before the note, so a learnt map that outlived the restore would change
    // the whole note and fail the comparison.
    return renderedaudio::writeMidiFile(file, {{0.5, juce::MidiMessage::controllerEvent(1, 74, 0)},
                                               {1.0, juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)},
                                               {1.8, juce::MidiMessage::noteOff(1, 60)}});
}

// The level of every 100 ms of the held note, in dB, as the session's reproducer reads it.
juce::String heldNoteLevels(const juce::AudioBuffer<float>& audio)
{
    juce::StringArray levels;
    for (int step = 0; step < 8; ++step)
    {
        // Eight windows of 100 ms from 1.0 s. For example, step 3 starts at 48000 × 1.3 = 62400
        // and runs 4800 samples.
        const int start = (int)(sessionRate * (1.0 + 0.1 * step));
        const int length = (int)(sessionRate * 0.1);
        // A window that runs past the end of a short render reads as 0, which becomes the -200 dB
        // floor instead of an out-of-range read. Only channel 0 is measured.
        const auto rms = start + length <= audio.getNumSamples() ? audio.getRMSLevel(0, start, length) : 0.0f;
        levels.add(juce::String(juce::roundToInt(juce::Decibels::gainToDecibels(rms, -200.0f))));
    }
    return levels.joinIntoString(" ");
}

float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Buffers of different shapes give infinity, which fails the EXPECT_LE check without any
    // sample being indexed out of range.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max(largest, std::abs(a.getSample(ch, i) - b.getSample(ch, i)));
    return largest;
}

// A preset folder whose default preset is another sound at full volume without sustain, and
// which has learnt controller 74 to the volume.
void writeOtherDefaultPreset(const juce::File& home)
{
    // Writes default.quendel at the root of the preset folder under the given home, beside an
    // empty folder named "Mine".
    const auto presets = home.getChildFile(".nivomark/ZARN-Quendel-7/presets");
    presets.getChildFile("Mine").createDirectory();
    presets.getChildFile("default.quendel")
        .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<zarn version=\"3.0\"><programs><program programname=\"Mine\" volume=\"1.0\" "
                         "adsrattack=\"0.0\" adsrsustain=\"0.0\" adsrdecay=\"0.2\" filtercutoff=\"0.2\" "
                         "arpenabled=\"1.0\" lfowaveform=\"1.0\" dcolfovalue=\"0.8\"/></programs>"
                         "<midimap><map controllernumber=\"74\" param=\"1\"/></midimap></zarn>");
}
} // namespace

TEST(RestoredSession, SoundsTheSameWhateverThePresetFolderHoldsAndWhenTheStateArrives)
{
    const auto work = testpaths::freshFolder("restored-session");
    work.createDirectory();
    const auto midi = writeSessionMidi(work.getChildFile("session.mid"));

    struct Home
    {
        const char* what;
        bool otherDefault;
    };
    // The empty home comes first, so the reference is always rendered from an empty home.
    const Home homes[] = {{"an empty home: the factory bank is installed at start", false},
                          {"a default preset of another sound, with controller 74 learnt", true}};

    struct Timing
    {
        const char* what;
        juce::StringArray options;
    };
    // Each option set is one way of ordering the restore against preparing and rendering. Two
    // homes by seven timings give 14 renders per format.
    const Timing timings[] = {
        {"restored before the plug-in is prepared", {"--offline"}},
        {"restored after it is prepared", {"--offline", "--state-at", "0"}},
        {"restored after half a second of blocks", {"--offline", "--state-at", "0.5"}},
        {"blocks of varying length", {"--offline", "--varying-blocks", "--state-at", "0.3"}},
        {"blocks of 16 samples", {"--offline", "--block", "16"}},
        {"the message thread runs between the restore and the first block",
         {"--offline", "--wait-ms", "300"}},
        {"in real time, the message thread running after a restore between blocks",
         {"--state-at", "0.2", "--wait-ms", "300"}},
    };

    for (const auto& d : {Deliverable{"VST3", hostprocess::builtVst3Bundle()},
                          Deliverable{"VST2", hostprocess::builtVst2Library()}})
    {
        SCOPED_TRACE(d.label);
        // The session: a sound of its own, saved by an instance that started in an empty home.
        const auto session = work.getChildFile(juce::String(d.label) + "-session.bin");
        // A 0.1 s render is enough, since only the state written by --plugin-state-out matters.
        // Its audio is never read.
        const auto saved =
            runHostIn(newHome(work, "saving"), {"render",
                                                d.file.getFullPathName(),
                                                "--out",
                                                work.getChildFile("saving.wav").getFullPathName(),
                                                "--seconds",
                                                "0.1",
                                                "--set",
                                                "Volume=0.35",
                                                "--set",
                                                "Adsr Attack=0.15",
                                                "--set",
                                                "Adsr Decay=0.6",
                                                "--set",
                                                "Adsr Sustain=0.7",
                                                "--set",
                                                "Adsr Release=0.25",
                                                "--set",
                                                "Filter Cutoff=0.62",
                                                "--set",
                                                "Filter Resonance=0.45",
                                                "--set",
                                                "Filter Envelope=0.55",
                                                "--set",
                                                "Pulse Volume=0.7",
                                                "--set",
                                                "Sub Osc Volume=0.2",
                                                "--set",
                                                "Polymode=1",
                                                "--plugin-state-out",
                                                session.getFullPathName()});
        ASSERT_EQ(saved.exitCode, 0) << saved.output;

        // Declared inside the format loop, so the reference is empty again for each format and
        // VST3 is compared only with VST3.
        juce::AudioBuffer<float> reference;
        juce::String referenceLevels;
        for (const auto& h : homes)
            for (const auto& t : timings)
            {
                SCOPED_TRACE(juce::String(h.what) + ", " + t.what);
                // Every case reuses the name "home", so newHome wiping it keeps the default preset
                // of the previous case out of the next one.
                const auto home = newHome(work, "home");
                if (h.otherDefault)
                    writeOtherDefaultPreset(home);
                const auto wav = work.getChildFile("render.wav");
                juce::StringArray arguments{"render",
                                            d.file.getFullPathName(),
                                            "--out",
                                            wav.getFullPathName(),
                                            "--midi",
                                            midi.getFullPathName(),
                                            "--seconds",
                                            "2.5",
                                            "--plugin-state-in",
                                            session.getFullPathName()};
                arguments.addArray(t.options);
                const auto rendered = runHostIn(home, arguments);
                ASSERT_EQ(rendered.exitCode, 0) << rendered.output;
                const auto audio = renderedaudio::readWav(wav);
                ASSERT_GT(audio.getNumSamples(), 0);

                // The first render becomes the reference. Its magnitude is checked from 1.0 s for
                // 0.8 s, which is the held note.
                if (reference.getNumSamples() == 0)
                {
                    reference = audio;
                    referenceLevels = heldNoteLevels(audio);
                    ASSERT_GT(audio.getMagnitude(0, (int)sessionRate, (int)(0.8 * sessionRate)), 0.01f)
                        << "the session's note is silent";
                    continue;
                }
                // Up to 1e-5 of difference is allowed on any sample. On failure the message shows
                // both renders' held-note levels in dB.
                EXPECT_LE(largestDifference(audio, reference), 1.0e-5f)
                    << "held note " << heldNoteLevels(audio) << " dB, saved session " << referenceLevels
                    << " dB";
            }
    }
    // Removes the work folder together with the session files and the homes.
    work.deleteRecursively(false);
}
