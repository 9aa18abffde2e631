/*
 * Checks the timing of the arpeggiator and sequencer clock. With the sequencer on and one key
 * held, each step gives a note-on, so the gaps between note-on positions measure the step period.
 * The tests cover synced divisions, free rates, shuffle, step length, external steps and MIDI
 * clock. Most tests render sample by sample through ArpSeqFixture, while the table tests drive a
 * bare ArpSeqClock.
 */
#include "arp_seq_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The sequencer with one key: every step is a note-on, so the MIDI output shows the clock.
struct SeqClockFixture : ArpSeqFixture
{
    SeqClockFixture()
    {
        params.seqEnabled = true;
        // With the arpeggiator off, only the sequencer's steps reach the MIDI output.
        params.arpEnabled = false;
    }
};

// Gaps between neighbouring positions; fewer than two positions give an empty result. For example,
// {0, 5512, 11025} gives {5512, 5513}.
std::vector<long> differences(const std::vector<long>& positions)
{
    std::vector<long> result;
    for (size_t i = 1; i < positions.size(); ++i)
        result.push_back(positions[i] - positions[i - 1]);
    return result;
}
} // namespace

TEST(ArpTiming, SixteenthsAt120BpmComeEvery5512AndAHalfSamples)
{
    SeqClockFixture f;
    f.setRate(0.3f, true);
    EXPECT_EQ(f.clock().getRateText(), "1/16");
    EXPECT_FLOAT_EQ(f.clock().speedFactor, 1.0f);
    // The phase gains 8 × speedFactor / 44100 per sample, so one step takes 44100 / 8 = 5512.5
    // samples at 1/16. Whole-sample positions therefore alternate between gaps of 5512 and 5513,
    // and the 1.0 tolerance on each gap allows for that.
    EXPECT_FLOAT_EQ(f.clock().increment, 8.0f / 44100.0f);

    f.press(60);
    // Four seconds hold 32 step periods (176400 / 5512.5). The extra 100 samples make sure the
    // 33rd note-on, at sample 176400, is rendered.
    f.render(44100L * 4 + 100);
    const auto positions = f.noteOnPositions();
    ASSERT_GE(positions.size(), 33u);
    EXPECT_EQ(positions.front(), 0) << "the first step plays at once";
    for (long d : differences(positions))
        EXPECT_NEAR((double)d, 5512.5, 1.0);
    // No drift: 32 steps take 32 x 5512.5 samples.
    EXPECT_NEAR((double)(positions[32] - positions[0]), 32 * 5512.5, 2.0);
}

TEST(ArpTiming, DivisionsTable)
{
    struct Case
    {
        float value;
        const char* text;
        float factor;
    };
    const Case cases[] = {
        {0.0f, "1/8", 0.5f},       {1.0f / 11, "1/16.", 0.6666667f}, {2.0f / 11, "1/8T", 0.75f},
        {3.0f / 11, "1/16", 1.0f}, {4.0f / 11, "1/32.", 1.3333334f}, {5.0f / 11, "1/16T", 1.5f},
        {6.0f / 11, "1/32", 2.0f}, {7.0f / 11, "1/64.", 2.6666667f}, {8.0f / 11, "1/32T", 3.0f},
        {9.0f / 11, "1/64", 3.0f}, {10.0f / 11, "1/128.", 4.0f},     {1.0f, "1/64T", 4.5f},
        {1.2f, "Invalid", 1.0f},   {-0.2f, "Invalid", 1.0f},
    };
    for (const auto& c : cases)
    {
        ArpSeqClock clock(44100.0f);
        clock.setRate(c.value, true, 120.0f);
        EXPECT_EQ(clock.getRateText(), c.text) << "value " << c.value;
        EXPECT_FLOAT_EQ(clock.speedFactor, c.factor) << c.text;
        // The increment scales with the factor. For example, 1/8 at factor 0.5 gives 4 / 44100,
        // which is one step every 11025 samples.
        EXPECT_FLOAT_EQ(clock.increment, c.factor * 8.0f / 44100.0f) << c.text;
    }
}

TEST(ArpTiming, FreeRatesAtTheEndsOfTheirLaw)
{
    struct Case
    {
        float value;
        const char* text;
        double samplesPerStep;
    };
    // At 0.5 the rate is 1 + 24 × (√20 − 1) / 19 ≈ 5.386 steps per second. That is about 8188
    // samples per step.
    const Case cases[] = {{0.0f, "1.00", 44100.0},
                          {0.5f, "5.39", 44100.0 / (1.0 + 24.0 * (std::sqrt(20.0) - 1.0) / 19.0)},
                          {1.0f, "25.00", 1764.0}};
    for (const auto& c : cases)
    {
        SeqClockFixture f;
        f.setRate(c.value, false);
        EXPECT_EQ(f.clock().getRateText(), c.text);
        f.press(60);
        // Four and a half periods hold exactly the note-ons at 0, 1, 2, 3 and 4 periods; the one
        // at 5 periods falls outside.
        f.render((long)(c.samplesPerStep * 4.5));
        const auto positions = f.noteOnPositions();
        ASSERT_EQ(positions.size(), 5u) << c.text;
        // The float phase accumulator is exact to well within 0.1 % even at the slowest rate.
        for (long d : differences(positions))
            EXPECT_NEAR((double)d, c.samplesPerStep, c.samplesPerStep * 0.001 + 1.0) << c.text;
    }
}

TEST(ArpTiming, ShuffleDelaysOddSteps)
{
    struct Case
    {
        float shuffle;
        double delaySteps;
    };
    // The cases fit a delay of half a step times the shuffle squared. For example, shuffle 0.5
    // gives 0.5 × 0.25 = 0.125 step.
    for (const auto c : {Case{1.0f, 0.5}, Case{0.5f, 0.125}, Case{0.0f, 0.0}})
    {
        SeqClockFixture f;
        f.setRate(0.3f, true);
        f.params.arpSeqShuffle = c.shuffle;
        f.press(60);
        // 33078 samples reach past step 5 (27562.5 samples), even with its largest delay of
        // 2756.25 samples.
        f.render(5513L * 6);
        const auto positions = f.noteOnPositions();
        ASSERT_GE(positions.size(), 6u) << "shuffle " << c.shuffle;
        for (int i = 0; i < 6; ++i)
        {
            // Even steps stay on the grid and odd steps move later. For example, step 3 at shuffle
            // 1 is expected at 3 × 5512.5 + 0.5 × 5512.5 = 19293.75.
            const double grid = 5512.5 * i + (i % 2 == 1 ? c.delaySteps * 5512.5 : 0.0);
            EXPECT_NEAR((double)positions[(size_t)i], grid, 2.0) << "shuffle " << c.shuffle << ", step " << i;
        }
    }
}

TEST(ArpTiming, NoteLengthReleasesWithinTheStep)
{
    struct Case
    {
        float length;
        bool slideAdsr;
        bool releasedEarly;
    };
    const Case cases[] = {
        {0.5f, false, true},  {0.25f, false, true}, {0.95f, false, false},
        {1.0f, false, false}, {0.5f, true, false},
    };
    for (const auto& c : cases)
    {
        SeqClockFixture f;
        f.setRate(0.3f, true);
        for (int i = 0; i < 16; ++i)
        {
            f.step(i).length = c.length;
            f.step(i).slideadsr = c.slideAdsr;
        }
        f.press(60);
        // 11024 samples take in the first step and the boundary at 5512.5, so played[1] is the
        // first note's note-off. At length 0.25 that note-off is expected near sample 1378.
        f.render(5512L * 2);
        ASSERT_GE(f.played.size(), 2u);
        const auto& noteOff = f.played[1];
        EXPECT_FALSE(noteOff.on);
        if (c.releasedEarly)
            EXPECT_NEAR((double)noteOff.position, 5512.5 * c.length, 1.5) << "length " << c.length;
        else
            EXPECT_NEAR((double)noteOff.position, 5512.5, 1.5)
                << "length " << c.length << (c.slideAdsr ? " (envelope slide)" : "")
                << " holds to the next step";
    }
}

TEST(ArpTiming, ExternalStepsOnlyWhenSynced)
{
    // MIDI clock or channel-16 mode with a synced rate: steps come only from outside.
    SeqClockFixture f;
    f.setRate(0.3f, true);
    f.clock().externalStepMode = true;
    f.press(60);
    f.render(20000);
    // Free running would have given about four steps in 20000 samples; in external mode none play.
    EXPECT_TRUE(f.noteOns().empty());

    f.clock().triggerStep();
    f.render(100);
    ASSERT_EQ(f.noteOns().size(), 1u);
    EXPECT_EQ(f.noteOns()[0].position, 20000) << "the requested step fires on the next sample";

    // Length does not cut an externally stepped note: it sounds until the next step.
    f.step(0).length = 0.1f;
    f.step(1).length = 0.1f;
    f.render(50000);
    // After 50000 further samples with no trigger, the one note-on is still the only event: no
    // note-off was sent.
    EXPECT_EQ(f.played.size(), 1u);

    // Not synced: the clock runs free even in an external mode.
    f.setRate(1.0f, false);
    // Unsynced, rate 1.0 is 1764 samples per step, so three periods give at least three more
    // note-ons.
    f.render(1764L * 3);
    EXPECT_GE(f.noteOns().size(), 3u);
}

TEST(ArpTiming, MidiClockStepsEveryNthClockAfterStartAndContinue)
{
    struct Case
    {
        float value;
        int clocksPerStep;
    };
    // At 24 clocks per quarter note: 1/16 is 6 clocks, 1/16. is 9, 1/8 is 12, and 1/64T is 1.
    for (const auto c : {Case{0.3f, 6}, Case{1.0f / 11, 9}, Case{0.0f, 12}, Case{1.0f, 1}})
    {
        ArpSeqClock clock(44100.0f);
        clock.setRate(c.value, true, 120.0f);
        clock.midiStart();
        std::vector<int> stepClocks;
        for (int tick = 1; tick <= 4 * c.clocksPerStep; ++tick)
        {
            clock.midiClockTick();
            if (clock.stepTriggered)
            {
                stepClocks.push_back(tick);
                // The flag stays set until it is cleared, so the test clears it itself, as a
                // consumer of the step would.
                clock.stepTriggered = false;
            }
        }
        ASSERT_EQ(stepClocks.size(), 4u) << c.clocksPerStep;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(stepClocks[(size_t)i], (i + 1) * c.clocksPerStep);
    }

    // A continue in mid-count restarts the count.
    ArpSeqClock clock(44100.0f);
    clock.setRate(0.3f, true, 120.0f);
    clock.midiStart();
    for (int tick = 0; tick < 4; ++tick)
        clock.midiClockTick();
    // A second start after four ticks restarts the count, so the next step comes on the sixth tick
    // after it, not the second.
    clock.midiStart();
    for (int tick = 1; tick <= 5; ++tick)
    {
        clock.midiClockTick();
        EXPECT_FALSE(clock.stepTriggered) << "clock " << tick << " after continue";
    }
    clock.midiClockTick();
    EXPECT_TRUE(clock.stepTriggered);
}

TEST(ArpTiming, MidiClockDrivesTheSequencerThroughStepRequests)
{
    SeqClockFixture f;
    f.setRate(0.3f, true);
    f.clock().externalStepMode = true;
    f.press(60);
    f.clock().midiStart();
    for (int tick = 1; tick <= 24; ++tick)
    {
        f.clock().midiClockTick();
        // Each tick is followed by 900 samples. The sixth tick comes after five renders, so its
        // step plays at sample 900 × 5 = 4500, which gives the expected 900 × (6(i + 1) − 1).
        f.render(900);
    }
    const auto positions = f.noteOnPositions();
    ASSERT_EQ(positions.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(positions[(size_t)i], 900L * (6 * (i + 1) - 1));
}
