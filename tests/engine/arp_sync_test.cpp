#include "arp_seq_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// 120 BPM at 44100 Hz: a quarter note is 22050 samples, a sixteenth (one step) 5512.5.
constexpr double samplesPerQuarter = 22050.0;
constexpr double samplesPerStep = 5512.5;
constexpr int blockSize = 512;

// The sequencer in host-sync mode, driven block by block by a fake play head.
struct HostSyncFixture : ArpSeqFixture
{
    HostSyncFixture()
    {
        params.seqEnabled = true;
        params.mainSyncMode = 1;
        setRate(0.3f, true);
    }

    // One block: the host position for the block's first sample, then the block.
    void hostBlock(bool playing, double ppqOffset = 0.0)
    {
        const double ppq = (double)now / samplesPerQuarter + ppqOffset;
        clock().followHostPosition(120.0f, ppq, playing, true);
        render(blockSize);
    }

    void hostBlocks(int count, bool playing = true)
    {
        for (int i = 0; i < count; ++i)
            hostBlock(playing);
    }
};

void expectOnGrid(const std::vector<long>& positions, size_t from, const char* what)
{
    for (size_t i = from; i < positions.size(); ++i)
    {
        const double steps = (double)positions[i] / samplesPerStep;
        const double nearest = std::floor(steps + 0.5);
        EXPECT_NEAR((double)positions[i], nearest * samplesPerStep, 2.0) << what << ", note " << i;
    }
}
} // namespace

TEST(ArpHostSync, FirstKeyPlaysAtOnceAndStepsFollowThePpqGrid)
{
    HostSyncFixture f;
    f.hostBlocks(4); // sample 2048: phase 0.37 into the first step
    f.press(60);
    f.hostBlocks(60);
    const auto positions = f.noteOnPositions();
    ASSERT_GE(positions.size(), 5u);
    EXPECT_EQ(positions[0], 2048) << "the first key plays at once";
    EXPECT_NEAR((double)positions[1], samplesPerStep, 2.0) << "the next boundary plays the next step";
    expectOnGrid(positions, 1, "host grid");
    // 64 blocks end at sample 32768: the key at once, then the boundaries at 1 to 5 steps.
    EXPECT_EQ(positions.size(), 6u);
}

TEST(ArpHostSync, KeyLateInAStepSkipsTheComingBoundary)
{
    HostSyncFixture f;
    f.hostBlocks(9); // sample 4608: phase 0.84 into the first step
    f.press(60);
    f.hostBlocks(30);
    const auto positions = f.noteOnPositions();
    ASSERT_GE(positions.size(), 3u);
    EXPECT_EQ(positions[0], 4608);
    EXPECT_NEAR((double)positions[1], 2 * samplesPerStep, 2.0) << "the boundary at one step is skipped";
    expectOnGrid(positions, 1, "after the skip");
}

TEST(ArpHostSync, ThePositionPullsTheClockOntoTheGrid)
{
    // The host jumps (a locate, a loop): the next block puts the phase back on the grid.
    HostSyncFixture f;
    f.hostBlocks(1);
    f.press(60);
    f.hostBlocks(20);
    f.played.clear();
    const double jump = 0.1; // quarter notes ahead of where the clock stood
    for (int i = 0; i < 40; ++i)
        f.hostBlock(true, jump);
    const auto positions = f.noteOnPositions();
    ASSERT_GE(positions.size(), 3u);
    for (size_t i = 1; i < positions.size(); ++i)
    {
        const double shifted = (double)positions[i] + jump * samplesPerQuarter;
        const double nearest = std::floor(shifted / samplesPerStep + 0.5) * samplesPerStep;
        EXPECT_NEAR(shifted, nearest, 2.0) << "note " << i;
    }
}

TEST(ArpHostSync, ClockRunsFreeWhileTheTransportStops)
{
    HostSyncFixture f;
    f.hostBlocks(1);
    f.press(60);
    f.hostBlocks(20);
    const auto playingCount = f.noteOns().size();
    const double phaseBefore = f.clock().phase;
    const float incrementBefore = f.clock().increment;

    f.clock().followHostPosition(90.0f, 1000.0, false, true);
    EXPECT_FLOAT_EQ(f.clock().tempo, 90.0f) << "the tempo follows the host even when stopped";
    EXPECT_EQ(f.clock().phase, phaseBefore);
    EXPECT_EQ(f.clock().increment, incrementBefore);

    f.hostBlocks(40, false);
    const auto positions = f.noteOnPositions();
    ASSERT_GT(positions.size(), playingCount + 3);
    for (size_t i = playingCount; i < positions.size(); ++i)
        EXPECT_NEAR((double)(positions[i] - positions[i - 1]), samplesPerStep, 1.0) << "note " << i;
}

TEST(ArpHostSync, WrapDetectionBetweenBlocks)
{
    struct Case
    {
        double fromPhase, toPhase;
        bool wrapped;
    };
    for (const auto c : {Case{0.97, 0.02, true}, Case{0.90, 0.02, false}, Case{0.97, 0.6, false}})
    {
        ArpSeqClock clock(44100.0f);
        clock.setRate(0.3f, true, 120.0f);
        clock.followHostPosition(120.0f, 10.0 + c.fromPhase / 4.0, true, true);
        ASSERT_NEAR(clock.phase, c.fromPhase, 1e-4);
        clock.followHostPosition(120.0f, 11.0 + c.toPhase / 4.0, true, true);
        EXPECT_EQ(clock.phaseWrapped, c.wrapped) << c.fromPhase << " -> " << c.toPhase;
    }

    // Without a valid time signature the position is ignored.
    ArpSeqClock clock(44100.0f);
    clock.followHostPosition(100.0f, 10.3, true, false);
    EXPECT_DOUBLE_EQ(clock.phase, 1.0);
    EXPECT_FLOAT_EQ(clock.tempo, 100.0f);
}
