/*
 * Checks byte for byte what MidiPatternWriter writes for a step pattern, and how its file-writing
 * call behaves. Pattern wraps a SequencerStepController with a chosen step count and every step
 * reset, and its write gathers writePattern's stream into a byte vector. fileWithTrack builds the
 * whole expected file from a track's event bytes, and hex turns both sides into text so that a
 * mismatch prints readable bytes. Other tests read event times through buildPatternEvents and
 * parse the output back with juce::MidiFile. The rest check that speed factors not above zero
 * write nothing, and that writePatternFile gives each file a new name inside the given folder.
 */
#include "editor/MidiPatternWriter.h"
#include "engine/SequencerStep.h"
#include "engine/SequencerStepController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Bytes = std::vector<int>;

// A store with `count` steps in use, each plain (no pause, no slide), offset 0, velocity 0.5,
// length 1.
struct Pattern
{
    // Resets all maxSteps steps, not only the first count, so steps past the count also hold known
    // values; the case that edits step 1 of a one-step pattern uses this to show such steps are
    // left out.
    explicit Pattern(int count)
    {
        store.numberOfSteps = count;
        for (int j = 0; j < SequencerStepController::maxSteps; ++j)
            store.getStep(j).reset();
    }
    SequencerStep& operator[](int j) { return store.getStep(j); }

    // Only the stream is kept; a failed write leaves it empty, as the speed-factor test shows, so
    // the whole-file comparison then fails.
    Bytes write(float speedFactor = 1.0f) const
    {
        juce::MemoryOutputStream out;
        MidiPatternWriter::writePattern(store, speedFactor, out);
        Bytes bytes;
        for (size_t i = 0; i < out.getDataSize(); ++i)
            bytes.push_back(static_cast<const juce::uint8*>(out.getData())[i]);
        return bytes;
    }

    SequencerStepController store;
};

const Bytes header = {0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 1, 0, 1, 0x03, 0xC0};

// The whole file for a track's event bytes (the end-of-track event is added here).
Bytes fileWithTrack(Bytes events)
{
    // The end-of-track bytes are appended before the length is taken, so the length counts them:
    // the one-step file has 9 event bytes plus these 4, a length of 13, and 14 header + 8
    // chunk-head + 13 = 35 bytes in all.
    for (int b : {0x00, 0xFF, 0x2F, 0x00})
        events.push_back(b);
    Bytes file = header;
    for (int b : {0x4D, 0x54, 0x72, 0x6B})
        file.push_back(b);
    const auto size = events.size();
    // The track length goes out as four bytes, most significant first, each masked to one byte.
    for (int shift : {24, 16, 8, 0})
        file.push_back((int)((size >> shift) & 0xff));
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

std::string hex(const Bytes& bytes)
{
    juce::String s;
    // Each byte becomes two upper-case hex digits, so both sides print alike and a failing
    // EXPECT_EQ shows where the files part.
    for (int b : bytes)
        s << juce::String::toHexString(b).paddedLeft('0', 2).toUpperCase() << " ";
    return s.trimEnd().toStdString();
}
} // namespace

TEST(MidiExportWriter, OneStepIsTheThirtyFiveByteFile)
{
    Pattern p(1);
    const Bytes expected = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x01,
                            0x03, 0xC0, 0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x90,
                            0x3C, 0x41, 0x81, 0x70, 0x80, 0x3C, 0x7F, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(hex(p.write()), hex(expected));
}

TEST(MidiExportWriter, TrackBytesForStepPatterns)
{
    struct Case
    {
        const char* name;
        int steps;
        std::function<void(Pattern&)> edit;
        float speedFactor;
        Bytes events; // the track's events before end-of-track
    };
    // Each event is preceded by a delta time; at speed factor 1 a step is 240 ticks, so factor 2
    // gives 120 and factor 0.5 gives 480, and deltas of 128 ticks or more take two bytes.
    const Case cases[] = {
        {"all steps paused",
         4,
         [](Pattern& p)
         {
             for (int j = 0; j < 4; ++j)
                 p[j].pause = true;
         },
         1.0f,
         {}},
        {"length 0: note-off right after note-on",
         1,
         [](Pattern& p) { p[0].length = 0.0f; },
         1.0f,
         {0x00, 0x90, 0x3C, 0x41, 0x00, 0x80, 0x3C, 0x7F}},
        {"half length",
         1,
         [](Pattern& p) { p[0].length = 0.5f; },
         1.0f,
         {0x00, 0x90, 0x3C, 0x41, 0x78, 0x80, 0x3C, 0x7F}},
        {"two steps: the note-off comes before the next note-on",
         2,
         [](Pattern&) {},
         1.0f,
         {0x00, 0x90, 0x3C, 0x41, 0x81, 0x70, 0x80, 0x3C, 0x7F, 0x00, 0x90, 0x3C, 0x41, 0x81, 0x70, 0x80,
          0x3C, 0x7F}},
        // The slide note lasts 264 ticks: the second note-on (running status) comes first, the
        // slide's note-off 24 ticks later, the second note-off (running status) at 480.
        {"envelope slide overlaps the next note",
         2,
         [](Pattern& p)
         {
             p[0].slideadsr = true;
             p[0].length = 0.3f; // ignored for a slide
             p[1].noteoffset = 2;
         },
         1.0f,
         {0x00, 0x90, 0x3C, 0x41, 0x81, 0x70, 0x3E, 0x41, 0x18, 0x80, 0x3C, 0x7F, 0x81, 0x58, 0x3E, 0x7F}},
        {"speed factor 2 halves the step",
         2,
         [](Pattern&) {},
         2.0f,
         {0x00, 0x90, 0x3C, 0x41, 0x78, 0x80, 0x3C, 0x7F, 0x00, 0x90, 0x3C, 0x41, 0x78, 0x80, 0x3C, 0x7F}},
        {"speed factor 0.5 doubles it",
         1,
         [](Pattern&) {},
         0.5f,
         {0x00, 0x90, 0x3C, 0x41, 0x83, 0x60, 0x80, 0x3C, 0x7F}},
        {"a paused step keeps its time",
         2,
         [](Pattern& p) { p[0].pause = true; },
         1.0f,
         {0x81, 0x70, 0x90, 0x3C, 0x41, 0x81, 0x70, 0x80, 0x3C, 0x7F}},
        {"velocity 0 plays at 1, velocity 1 at 127",
         2,
         [](Pattern& p)
         {
             p[0].velocity = 0.0f;
             p[1].velocity = 1.0f;
             p[0].length = 0.0f;
             p[1].length = 0.0f;
         },
         1.0f,
         {0x00, 0x90, 0x3C, 0x01, 0x00, 0x80, 0x3C, 0x7F, 0x81, 0x70, 0x90, 0x3C, 0x7F, 0x00, 0x80, 0x3C,
          0x7F}},
        {"offsets beyond the note range wrap",
         2,
         [](Pattern& p)
         {
             p[0].noteoffset = 68;  // 128 -> 0
             p[1].noteoffset = -61; // -1 -> 127
             p[0].length = 0.0f;
             p[1].length = 0.0f;
         },
         1.0f,
         {0x00, 0x90, 0x00, 0x41, 0x00, 0x80, 0x00, 0x7F, 0x81, 0x70, 0x90, 0x7F, 0x41, 0x00, 0x80, 0x7F,
          0x7F}},
        {"steps beyond the step count are left out",
         1,
         [](Pattern& p) { p[1].noteoffset = 5; },
         1.0f,
         {0x00, 0x90, 0x3C, 0x41, 0x81, 0x70, 0x80, 0x3C, 0x7F}},
    };
    // Each case starts from a fresh Pattern, so no edit carries over to the next one.
    for (const auto& k : cases)
    {
        Pattern p(k.steps);
        k.edit(p);
        EXPECT_EQ(hex(p.write(k.speedFactor)), hex(fileWithTrack(k.events))) << k.name;
    }
}

TEST(MidiExportWriter, EventTimesAreRoundedToWholeTicks)
{
    // At 3 steps per sixteenth a step is 80 ticks; a length of 0.33 gives 26.4 ticks, written as 26.
    Pattern p(2);
    p[0].length = 0.33f;
    const auto events = MidiPatternWriter::buildPatternEvents(p.store, 3.0f);
    ASSERT_EQ(events.getNumEvents(), 4);
    // buildPatternEvents keeps the unrounded time, and only the written file rounds it; the next
    // note-on at 80 then lies 80 - 26 = 54 ticks after the note-off, and its own note-off a full
    // 80 ticks later.
    EXPECT_NEAR(events.getEventPointer(1)->message.getTimeStamp(), 26.4, 1e-3);
    EXPECT_EQ(hex(p.write(3.0f)), hex(fileWithTrack({0x00, 0x90, 0x3C, 0x41, 0x1A, 0x80, 0x3C, 0x7F, 0x36,
                                                     0x90, 0x3C, 0x41, 0x50, 0x80, 0x3C, 0x7F})));
}

TEST(MidiExportWriter, NinetySixStepsWriteEveryNote)
{
    Pattern p(96);
    // Offsets run from -12 to 12, so every note lies between 48 and 72 and none wraps.
    for (int j = 0; j < 96; ++j)
        p[j].noteoffset = j % 25 - 12;
    const auto events = MidiPatternWriter::buildPatternEvents(p.store, 1.0f);
    // Two events per step: 96 note-ons and 96 note-offs.
    ASSERT_EQ(events.getNumEvents(), 192);
    // The last note-off ends the 96th step at full length: 96 x 240 = 23040 ticks.
    EXPECT_NEAR(events.getEventTime(191), 96 * 240.0, 1e-6);

    // The file parses back into the same notes.
    juce::MemoryOutputStream out;
    ASSERT_TRUE(MidiPatternWriter::writePattern(p.store, 1.0f, out));
    juce::MemoryInputStream in(out.getData(), out.getDataSize(), false);
    juce::MidiFile parsed;
    ASSERT_TRUE(parsed.readFrom(in));
    // 960 ticks per quarter note with 240 per step puts four steps in a beat at factor 1.
    EXPECT_EQ(parsed.getTimeFormat(), 960);
    ASSERT_EQ(parsed.getNumTracks(), 1);
    int notes = 0;
    for (const auto* e : *parsed.getTrack(0))
        if (e->message.isNoteOn())
        {
            EXPECT_EQ(e->message.getNoteNumber(), 60 + notes % 25 - 12) << "note " << notes;
            EXPECT_EQ(e->message.getChannel(), 1);
            ++notes;
        }
    EXPECT_EQ(notes, 96);
}

TEST(MidiExportWriter, SpeedFactorsNotAboveZeroWriteNothing)
{
    // Zero of either sign, a negative value, minus infinity and NaN all count as not above zero.
    const float factors[] = {0.0f, -0.0f, -1.0f, -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    // createTempFile only names an unused path, so the directory is created from it to give
    // writePatternFile a real folder.
    const auto folder = juce::File::createTempFile("midi-export-folder");
    ASSERT_TRUE(folder.createDirectory());
    for (float factor : factors)
    {
        Pattern p(4);
        juce::MemoryOutputStream out;
        EXPECT_FALSE(MidiPatternWriter::writePattern(p.store, factor, out)) << factor;
        EXPECT_EQ(out.getDataSize(), 0u) << factor;
        EXPECT_EQ(MidiPatternWriter::buildPatternEvents(p.store, factor).getNumEvents(), 0) << factor;
        EXPECT_EQ(MidiPatternWriter::writePatternFile(p.store, factor, folder), juce::File()) << factor;
    }
    // No rejected factor may leave anything in the folder, not even an empty file.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    folder.deleteRecursively();
}

TEST(MidiExportWriter, FileIsNamedByANewUuidAndHoldsThePattern)
{
    const auto folder = juce::File::createTempFile("midi-export-folder");
    ASSERT_TRUE(folder.createDirectory());
    Pattern p(1);

    const auto first = MidiPatternWriter::writePatternFile(p.store, 1.0f, folder);
    const auto second = MidiPatternWriter::writePatternFile(p.store, 1.0f, folder);
    ASSERT_TRUE(first.existsAsFile());
    ASSERT_TRUE(second.existsAsFile());
    EXPECT_NE(first, second);
    for (const auto& f : {first, second})
    {
        const auto name = f.getFileName();
        // 36 characters: 32 lower-case hex digits with no dashes, then the four-character
        // extension.
        EXPECT_EQ(name.length(), 36) << name;
        EXPECT_TRUE(name.endsWith(".mid")) << name;
        EXPECT_TRUE(name.dropLastCharacters(4).containsOnly("0123456789abcdef")) << name;
        EXPECT_EQ(f.getParentDirectory(), folder);
        // 35 bytes, the same one-step file that the first test spells out.
        EXPECT_EQ(f.getSize(), 35);
    }
    folder.deleteRecursively();
}

TEST(MidiExportWriter, AFileThatCannotBeWrittenIsNotReturned)
{
    // A folder path under a regular file can never be created, whoever runs the test.
    const auto blocker = juce::File::createTempFile("midi-export-blocker");
    ASSERT_TRUE(blocker.create());
    Pattern p(2);
    EXPECT_EQ(MidiPatternWriter::writePatternFile(p.store, 1.0f, blocker.getChildFile("sub")), juce::File());
    blocker.deleteFile();
}
