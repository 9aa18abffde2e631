/*
 * Tests the sequencer side of the arpeggiator/sequencer controller through ArpSeqFixture. Each
 * test writes step fields in the step store, presses or releases keys, and renders a whole number
 * of steps. It then compares the note events the fixture collects (played, noteOns, noteOnNumbers)
 * with their sample positions, where step k starts at k * 1764. The tests cover offsets,
 * velocities and rests; length and envelope slide; clamping of the step count; when a count change
 * applies; hold; step recording; resetting steps; and running beside the arpeggiator. They also
 * check the note-off sent when a player is switched off.
 */
#include "arp_seq_fixture.h"
#include "voice_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
// The sequencer at the fastest free rate: a step every 1764 samples at 44100 Hz.
struct SeqFixture : ArpSeqFixture
{
    // The arpeggiator is off, so every note here comes from the sequencer alone unless a test
    // turns it on.
    SeqFixture()
    {
        params.seqEnabled = true;
        params.arpEnabled = false;
        setRate(1.0f, false);
    }

    // Stops 100 samples short of step n's start: steps 0..n-1 have played, and step n's note-on is
    // not yet in. For example, renderSteps(8) renders 14012 samples.
    void renderSteps(int steps) { render(1764L * steps - 100); }
};
} // namespace

TEST(SeqSteps, OffsetsVelocitiesAndRests)
{
    SeqFixture f;
    f.controller.getStepController().setNumberOfSteps(4);
    f.step(0).noteoffset = 0;
    f.step(1).noteoffset = 7;
    f.step(1).velocity = 1.0f;
    f.step(2).pause = true;
    f.step(3).noteoffset = -12;
    f.press(48);
    // Eight steps of a 4-step pattern: 48, 55, rest, 36 twice gives six note-ons.
    f.renderSteps(8);

    EXPECT_EQ(f.noteOnNumbers(), std::vector<int>({48, 55, 36, 48, 55, 36}));
    const auto ons = f.noteOns();
    // Step 0 keeps the default velocity 0.5, which arrives as MIDI 63; 1.0 arrives as 127.
    EXPECT_EQ(ons[0].velocity, 63) << "velocity 0.5";
    EXPECT_EQ(ons[1].velocity, 127) << "velocity 1.0";
    // The rest releases the running note and still moves on: the step after it is on time.
    EXPECT_NEAR((double)ons[2].position, 3 * 1764.0, 2.0);
    // The note-off for 55 must fall within 2 samples of 2 * 1764, the rest step's start.
    bool restReleased = false;
    for (const auto& n : f.played)
        if (!n.on && n.note == 55 && std::abs(n.position - 2 * 1764) <= 2)
            restReleased = true;
    EXPECT_TRUE(restReleased) << "the rest step releases the note of the step before";
}

// A step of velocity 0 plays at velocity 0, not at the velocity of the step before: with full
// velocity-to-volume it is silent. Its MIDI note-on carries velocity 1, since 0 would mean note-off.
TEST(SeqSteps, VelocityZeroStepIsSilentWithFullVelocityToVolume)
{
    SeqFixture f;
    voicetest::setNeutralSound(f.params);
    f.params.adsrMode = 2;
    f.params.velocityVolume = 1.0f;
    f.controller.getStepController().setNumberOfSteps(2);
    f.step(0).velocity = 1.0f;
    f.step(1).velocity = 0.0f;
    f.press(48);
    std::vector<float> audio;
    // Two steps of audio with one key held, one step per velocity.
    f.render(1764L * 2, &audio);

    const auto rmsOf = [&audio](long from, long to)
    {
        double sum = 0.0;
        for (long i = from; i < to; ++i)
            sum += (double)audio[(size_t)i] * audio[(size_t)i];
        return std::sqrt(sum / (double)(to - from));
    };
    // The second half of each step, after the level has followed the new velocity.
    const double loud = rmsOf(882, 1764);
    const double quiet = rmsOf(1764 + 882, 2 * 1764);
    ASSERT_GT(loud, 1e-3);
    // At least 40 dB quieter than the full-velocity step.
    EXPECT_LT(quiet, loud * 0.01) << "the step before plays at the same level when velocity 0 is ignored";

    const auto ons = f.noteOns();
    ASSERT_GE(ons.size(), 2u);
    EXPECT_EQ(ons[0].velocity, 127);
    // Velocity 0 is sent as MIDI velocity 1.
    EXPECT_EQ(ons[1].velocity, 1);
}

TEST(SeqSteps, EnvelopeSlideStepsAreNotCutByTheirLength)
{
    SeqFixture f;
    f.controller.getStepController().setNumberOfSteps(2);
    f.step(0).length = 0.5f;
    f.step(1).length = 0.5f;
    f.step(1).slideadsr = true;
    f.press(60);
    // Expected events: on at 0, off at 882, on at 1764, off at 3528, then step 0 again on at 3528.
    f.renderSteps(3);
    // Step 0 is released at half a step; step 1 (envelope slide) holds on to step 2.
    ASSERT_GE(f.played.size(), 5u);
    EXPECT_FALSE(f.played[1].on);
    EXPECT_NEAR((double)f.played[1].position, 882.0, 2.0);
    EXPECT_TRUE(f.played[2].on);
    EXPECT_NEAR((double)f.played[2].position, 1764.0, 2.0);
    EXPECT_FALSE(f.played[3].on);
    EXPECT_NEAR((double)f.played[3].position, 2 * 1764.0, 2.0)
        << "no length release for an envelope-slide step";
    EXPECT_TRUE(f.played[4].on);
}

TEST(SeqSteps, AllNinetySixStepsPlayAndWrap)
{
    SeqFixture f;
    f.controller.getStepController().setNumberOfSteps(96);
    for (int i = 0; i < 96; ++i)
        f.step(i).noteoffset = i % 24;
    // Step 95 stands out: 40 + 30 = 70, where step 0 gives 40 + 0.
    f.step(95).noteoffset = 30;
    f.press(40);
    f.renderSteps(98);
    const auto notes = f.noteOnNumbers();
    ASSERT_EQ(notes.size(), 98u);
    EXPECT_EQ(notes[95], 70);
    EXPECT_EQ(notes[96], 40) << "after step 96 the pattern starts again";
    EXPECT_EQ(notes[97], 41);
}

TEST(SeqSteps, StepCountIsClampedBeforeItIndexesTheStore)
{
    struct Case
    {
        int stored;
        int used;
    };
    // Stored counts are clamped to 1..96: 0 and -5 play one step, 97 and 100000 play 96, and 3 is
    // kept.
    for (const auto c : {Case{0, 1}, Case{-5, 1}, Case{97, 96}, Case{100000, 96}, Case{3, 3}})
    {
        SeqFixture f;
        // Offset equals index, so the note 20 + i tells which step played.
        for (int i = 0; i < 96; ++i)
            f.step(i).noteoffset = i;
        // Written directly, as a foreign preset or another thread could.
        f.controller.getStepController().numberOfSteps = c.stored;
        EXPECT_EQ(f.controller.getStepController().getNumberOfSteps(), c.used);
        f.press(20);
        // Two steps past the count: the note at index used must be step 0 again, i.e. 20.
        f.renderSteps(c.used + 2);
        const auto notes = f.noteOnNumbers();
        ASSERT_EQ(notes.size(), (size_t)c.used + 2) << "stored " << c.stored;
        EXPECT_EQ(notes[(size_t)c.used], 20) << "stored " << c.stored << ": wraps after " << c.used;
        EXPECT_LT(f.controller.getStepIndex(), 96);
    }
    SequencerStepController store;
    // Out-of-range step indices reach the first or last step, the same object by address.
    EXPECT_EQ(&store.getStep(-1), &store.getStep(0));
    EXPECT_EQ(&store.getStep(96), &store.getStep(95));
}

TEST(SeqSteps, ShorterCountTakesEffectAtTheNextAdvance)
{
    // The step after the sixth was already chosen; the shorter count wraps at the advance after it.
    SeqFixture f;
    for (int i = 0; i < 16; ++i)
        f.step(i).noteoffset = i;
    f.press(60);
    // Steps 0..5 play 60..65 before the count is cut to 4; the next three notes come at 6, 7 and 8
    // steps.
    f.renderSteps(6);
    f.controller.getStepController().setNumberOfSteps(4);
    f.renderSteps(3);
    EXPECT_EQ(f.noteOnNumbers(), std::vector<int>({60, 61, 62, 63, 64, 65, 66, 60, 61}));
}

TEST(SeqSteps, HoldReplacesTheKeyAndThePatternGoesOn)
{
    SeqFixture f;
    for (int i = 0; i < 16; ++i)
        f.step(i).noteoffset = i;
    // Hold is on before the key, so releasing it leaves the pattern running on 60.
    f.controller.requestHold(true);
    f.press(60);
    f.release(60);
    f.renderSteps(3);
    // The new key takes over without restarting the pattern: steps 3 and 4 give 72 + 3 and 72 + 4.
    f.press(72);
    f.release(72);
    f.renderSteps(2);
    EXPECT_EQ(f.noteOnNumbers(), std::vector<int>({60, 61, 62, 75, 76}));
}

TEST(SeqSteps, ReleasingTheLastKeyWithoutHoldStopsTheNote)
{
    SeqFixture f;
    f.press(60);
    f.renderSteps(1);
    f.release(60);
    // The note-off is already in right after the release, with no rendering.
    ASSERT_EQ(f.played.size(), 2u);
    EXPECT_FALSE(f.played[1].on);
    f.renderSteps(4);
    // Four more steps add no events.
    EXPECT_EQ(f.played.size(), 2u);
}

TEST(SeqSteps, StepRecordingWritesStepsAndRests)
{
    SeqFixture f;
    auto& store = f.controller.getStepController();
    // The start is requested from another thread and only carried out by processRequests on this
    // one.
    std::thread listener([&] { f.controller.requestRecordStart(); });
    listener.join();
    f.controller.processRequests();
    EXPECT_EQ(f.controller.getStepIndex(), 0);

    // Offsets are relative to 60: 64 gives 4, 67 gives 7, and 55 gives -5.
    f.controller.recordStep(64, 0.8f, false);
    f.controller.recordStep(67, 1.0f, true);
    f.controller.requestRecordRest();
    f.controller.processRequests();
    f.controller.recordStep(55, 0.25f, false);

    EXPECT_EQ(store.getStep(0).noteoffset, 4);
    EXPECT_FLOAT_EQ(store.getStep(0).velocity, 0.8f);
    EXPECT_FALSE(store.getStep(0).slide);
    EXPECT_EQ(store.getStep(1).noteoffset, 7);
    EXPECT_TRUE(store.getStep(1).slide);
    EXPECT_TRUE(store.getStep(2).pause) << "a recorded rest";
    EXPECT_FLOAT_EQ(store.getStep(2).velocity, 1.0f);
    EXPECT_EQ(store.getStep(2).noteoffset, 0);
    EXPECT_EQ(store.getStep(3).noteoffset, -5);
    EXPECT_FALSE(store.getStep(3).pause);
    // currentStep is the last step written (3), while the step index is the next to write (4).
    EXPECT_EQ(store.currentStep, 3);
    EXPECT_EQ(f.controller.getStepIndex(), 4);
    EXPECT_TRUE(store.changed);

    // The recorded pattern plays back.
    store.setNumberOfSteps(4);
    f.render(1); // recording over: the resets it asked for are carried out
    f.played.clear();
    f.now = 0;
    f.press(60);
    f.renderSteps(4);
    // Four steps of the recorded pattern under key 60: 64, 67, rest, 55.
    EXPECT_EQ(f.noteOnNumbers(), std::vector<int>({64, 67, 55}));
}

TEST(SeqSteps, ResetStepsRestoresEveryStep)
{
    SequencerStepController store;
    // An odd index: resetSteps leaves its shuffled flag and index untouched while restoring the
    // defaults checked below.
    auto& s = store.getStep(17);
    s.slide = true;
    s.slideadsr = true;
    s.pause = true;
    s.noteoffset = 5;
    s.velocity = 0.9f;
    s.length = 0.2f;
    // Cleared first, so the check below shows that resetSteps sets it.
    store.changed = false;
    store.resetSteps();
    EXPECT_FALSE(s.slide);
    EXPECT_FALSE(s.slideadsr);
    EXPECT_FALSE(s.pause);
    EXPECT_EQ(s.noteoffset, 0);
    EXPECT_FLOAT_EQ(s.velocity, 0.5f);
    EXPECT_FLOAT_EQ(s.length, 1.0f);
    EXPECT_TRUE(s.shuffled) << "odd steps stay shuffled";
    EXPECT_FALSE(store.getStep(16).shuffled);
    EXPECT_EQ(s.index, 17);
    EXPECT_TRUE(store.changed);
}

TEST(SeqSteps, SequencerAndArpeggiatorRunTogetherOnTheirOwnVoices)
{
    SeqFixture f;
    f.params.arpEnabled = true;
    f.step(0).noteoffset = 12;
    f.step(1).noteoffset = 12;
    f.press(60);
    f.press(64);
    f.renderSteps(2);
    // Per step: the sequencer plays the newest key + 12, the arpeggiator the next key upwards.
    EXPECT_EQ(f.noteOnNumbers(), std::vector<int>({76, 60, 76, 64}));
    EXPECT_EQ(f.controller.getStepIndex(), 2) << "one advance per step, not one per player";
}

TEST(SeqSteps, ResetAskedForBeforeAKeyDoesNotSwallowIt)
{
    // A panic or preset load just before a key: the key still plays, and so does the arpeggio.
    SeqFixture f;
    f.params.arpEnabled = true;
    f.controller.requestReset();
    f.press(60);
    f.press(64);
    f.renderSteps(2);
    // Per step, the sequencer plays the newest key 64 (offset 0), and the arpeggiator plays 60 and
    // then 64.
    EXPECT_EQ(f.noteOnNumbers(), std::vector<int>({64, 60, 64, 64}));
}

TEST(SeqSteps, SwitchingAPlayerOffReleasesItsNoteOnTheMidiOutput)
{
    struct Case
    {
        const char* name;
        void (*switchOff)(ParamHelper&);
        bool arpeggiator;
    };
    // Each case switches off the single playing side in its own way; arpeggiator tells which side
    // was on.
    const Case cases[] = {
        {"sequencer off", [](ParamHelper& p) { p.seqEnabled = false; }, false},
        {"arpeggiator off", [](ParamHelper& p) { p.arpEnabled = false; }, true},
        {"poly mode on", [](ParamHelper& p) { p.polyMode = true; }, false},
        {"recording", [](ParamHelper& p) { p.seqRecord = true; }, true},
    };
    for (const auto& c : cases)
    {
        SeqFixture f;
        f.params.seqEnabled = !c.arpeggiator;
        f.params.arpEnabled = c.arpeggiator;
        f.press(60);
        f.press(64);
        // 100 samples give only step 0's note-on, one event.
        f.render(100);
        ASSERT_EQ(f.played.size(), 1u) << c.name;
        const int sounding = f.played[0].note;
        c.switchOff(f.params);
        // The engine asks for requests every sample, whichever side plays.
        f.controller.processRequests();
        f.collect();
        ASSERT_EQ(f.played.size(), 2u) << c.name;
        EXPECT_FALSE(f.played[1].on) << c.name;
        // The note-off is for the very note that was sounding.
        EXPECT_EQ(f.played[1].note, sounding) << c.name;
    }
}
