#include "arp_seq_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace
{
constexpr int C = 60, E = 64, G = 67;

// Fastest free rate: 25 steps per second, 1764 samples a step at 44100 Hz.
struct ArpFixture : ArpSeqFixture
{
    ArpFixture()
    {
        params.arpEnabled = true;
        params.seqEnabled = false;
        setRate(1.0f, false);
    }

    std::vector<int> playKeys(std::initializer_list<int> keys, int steps)
    {
        for (int key : keys)
            press(key);
        render(1764L * steps - 100);
        return noteOnNumbers();
    }
};

struct OrderCase
{
    int mode;
    const char* name;
    std::vector<int> expected;
};
} // namespace

TEST(ArpOrder, KeysPressedGCEPlayInEachOrder)
{
    const OrderCase cases[] = {
        {0, "up", {C, E, G, C, E, G, C}},
        {1, "up-down", {C, E, G, E, C, E, G, E}},
        {2, "up-down with repeated ends", {C, E, G, G, E, C, C, E}},
        {3, "down", {G, E, C, G, E, C}},
        {4, "most recent first", {E, C, G, E, C, G}},
        {6, "order of pressing", {G, C, E, G, C, E}},
    };
    for (const auto& c : cases)
    {
        ArpFixture f;
        f.controller.requestArpMode(c.mode);
        const auto played = f.playKeys({G, C, E}, (int)c.expected.size());
        EXPECT_EQ(played, c.expected) << "mode " << c.mode << " (" << c.name << ")";
    }
}

TEST(ArpOrder, SingleKeyIsHeldInUpModeButRetriggeredInUpDownWithEnds)
{
    {
        ArpFixture f;
        const auto played = f.playKeys({C}, 6);
        EXPECT_EQ(played, std::vector<int>({C})) << "mode 0 holds a single key";
        EXPECT_EQ(f.controller.getStepIndex(), 0) << "a held single key does not advance the steps";
    }
    {
        ArpFixture f;
        f.controller.requestArpMode(2);
        const auto played = f.playKeys({C}, 6);
        EXPECT_EQ(played, std::vector<int>(6, C)) << "mode 2 gives the key twice and retriggers it";
    }
}

TEST(ArpOrder, OrderArraysForManyKeys)
{
    // 128 keys doubled by mode 2 fill 256 entries; the list never grows past its reserve.
    ArpFixture f;
    auto& arp = f.controller.getArpeggiator();
    const int* keysBefore = arp.getKeys().data();
    f.controller.requestArpMode(2);
    f.controller.processRequests();
    for (int key = 0; key < 128; ++key)
        f.controller.setNoteOn(key, 1.0f);
    EXPECT_EQ(arp.getKeys().data(), keysBefore) << "a note-on must not reallocate the key list";
    ASSERT_EQ(arp.getSortedCount(), 256);
    EXPECT_EQ(arp.getSortedNotes()[0], 0);
    EXPECT_EQ(arp.getSortedNotes()[127], 127);
    EXPECT_EQ(arp.getSortedNotes()[128], 127);
    EXPECT_EQ(arp.getSortedNotes()[255], 0);
}

TEST(ArpOrder, RandomOrderNeverRepeatsAndDrawsTheEndsHalfAsOften)
{
    // Four keys in mode 5 (most recent first: 67, 64, 62, 60 at positions 0..3). The drawn index
    // rounds 3r, so positions 0 and 3 are drawn with 1/6, 1 and 2 with 1/3; a draw equal to the
    // position just played is bumped by one, past the end back to 0.
    ParamHelper params{44100.0f};
    MidiOutputProcessor midi;
    Arpeggiator arp(params, 44100.0f, midi);
    SequencerStep step;
    arp.mode = 5;
    for (int key : {60, 62, 64, 67})
        arp.addKey(key);
    arp.calculateSortedArpeggiatorNotes(false);
    ASSERT_EQ(arp.getSortedCount(), 4);

    std::map<int, int> positionOfKey;
    for (int i = 0; i < 4; ++i)
        positionOfKey[arp.getSortedNotes()[i]] = i;

    std::vector<int> sequence;
    const int steps = 30000;
    for (int i = 0; i < steps; ++i)
    {
        ASSERT_TRUE(arp.triggerNextNote(step));
        sequence.push_back(positionOfKey.at(arp.getVoice().note));
        midi.buffer.clear();
    }

    double transitions[4][4] = {};
    double from[4] = {};
    for (size_t i = 1; i < sequence.size(); ++i)
    {
        ASSERT_NE(sequence[i], sequence[i - 1]) << "the same position twice in a row at step " << i;
        transitions[sequence[i - 1]][sequence[i]] += 1;
        from[sequence[i - 1]] += 1;
    }

    const double expected[4][4] = {
        {0, 1.0 / 2, 1.0 / 3, 1.0 / 6},
        {1.0 / 6, 0, 2.0 / 3, 1.0 / 6},
        {1.0 / 6, 1.0 / 3, 0, 1.0 / 2},
        {1.0 / 3, 1.0 / 3, 1.0 / 3, 0},
    };
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            EXPECT_NEAR(transitions[a][b] / from[a], expected[a][b], 0.03)
                << "from position " << a << " to " << b;
}

TEST(ArpOrder, RestPlaysNothingAndKeepsTheNoteIndex)
{
    ArpFixture f;
    f.step(1).pause = true;
    const auto played = f.playKeys({C, E, G}, 4);
    // Step 0 plays C, step 1 rests (C is released), steps 2 and 3 go on with E and G.
    EXPECT_EQ(played, std::vector<int>({C, E, G}));
    ASSERT_GE(f.played.size(), 2u);
    EXPECT_FALSE(f.played[1].on) << "the rest releases the running note";
    EXPECT_EQ(f.played[1].note, C);
}

TEST(ArpOrder, ModeChangeFromAnotherThreadWaitsForTheAudioThread)
{
    ArpFixture f;
    for (int key : {G, C, E})
        f.press(key);
    auto& arp = f.controller.getArpeggiator();
    ASSERT_EQ(arp.getSortedNotes()[0], C);

    std::thread listener([&] { f.controller.requestArpMode(3); });
    listener.join();
    EXPECT_EQ(arp.getSortedNotes()[0], C) << "the order is only rebuilt on the audio thread";
    EXPECT_EQ(arp.mode, 0);

    f.render(1);
    EXPECT_EQ(arp.mode, 3);
    EXPECT_EQ(arp.getSortedNotes()[0], G);
}

TEST(ArpOrder, HoldKeepsReleasedKeysAndModeChangeReordersTheHeldSet)
{
    ArpFixture f;
    f.controller.requestHold(true);
    for (int key : {G, C, E})
        f.press(key);
    for (int key : {G, C, E})
        f.release(key);
    auto& arp = f.controller.getArpeggiator();
    EXPECT_EQ(arp.getSortedCount(), 3) << "hold keeps the released keys playing";

    f.controller.requestArpMode(3);
    f.render(1764L * 3 - 100);
    EXPECT_EQ(f.noteOnNumbers(), std::vector<int>({G, E, C})) << "the held set re-ordered downwards";

    // Hold off: the order is rebuilt from the keys now held (none) and both players reset.
    f.controller.requestHold(false);
    f.render(10);
    EXPECT_EQ(arp.getSortedCount(), 0);
}

TEST(ArpOrder, ResetReleasesTheRunningNoteOnTheMidiOutput)
{
    ArpFixture f;
    f.playKeys({C, E}, 1);
    ASSERT_FALSE(f.played.empty());
    const int sounding = f.played.back().note;
    ASSERT_TRUE(f.played.back().on);

    f.controller.requestReset();
    f.render(1);
    ASSERT_FALSE(f.played.empty());
    EXPECT_FALSE(f.played.back().on) << "a reset must send a note-off, or the note hangs on MIDI out";
    EXPECT_EQ(f.played.back().note, sounding);
    EXPECT_EQ(f.controller.getArpeggiator().getSortedCount(), 0);
    EXPECT_TRUE(f.controller.getArpeggiator().getKeys().empty());

    // After the reset a mode change brings no forgotten keys back.
    f.controller.requestHold(true);
    f.controller.requestArpMode(1);
    f.render(1764L * 3);
    EXPECT_EQ(f.noteOns().size(), 1u);
}

TEST(ArpOrder, ListenerThreadChangesWhileTheAudioThreadPlays)
{
    // Every change a parameter listener can make, from its own thread, while the audio thread
    // presses keys and renders: the key lists and orders are only touched by the audio thread
    // (run under the thread sanitizer to see it), and nothing ever leaves its bounds.
    ArpFixture f;
    f.params.seqEnabled = true;
    auto& arp = f.controller.getArpeggiator();
    const int* keysBefore = arp.getKeys().data();
    std::atomic<bool> done{false};
    std::thread listener(
        [&]
        {
            for (int i = 0; !done; ++i)
            {
                f.controller.requestArpMode(i % 7);
                f.controller.requestHold(i % 3 == 0);
                f.controller.setArpRate((float)(i % 10) / 9.0f);
                f.controller.getStepController().numberOfSteps = (i % 120) - 10;
                f.controller.getStepController().getStep(i % 96).noteoffset = i % 25 - 12;
                if (i % 50 == 0)
                    f.controller.requestReset();
                std::this_thread::yield();
            }
        });
    for (int round = 0; round < 400; ++round)
    {
        f.controller.setNoteOn(40 + round % 30, 1.0f);
        f.render(200);
        if (round % 3 == 0)
            f.controller.setNoteOff(40 + (round / 2) % 30);
        ASSERT_LE(arp.getSortedCount(), Arpeggiator::maxOrderLength);
        ASSERT_GE(f.controller.getStepIndex(), 0);
        ASSERT_LT(f.controller.getStepIndex(), 96);
    }
    done = true;
    listener.join();
    EXPECT_EQ(arp.getKeys().data(), keysBefore);
}
