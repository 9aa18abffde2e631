/*
 * Drives the whole processor block by block through a rig that keeps a running sample count, moves
 * a fake play head to match it, and records every note on or off left in the output buffer with
 * its absolute sample position. Each test sets the sequencer and a sync mode through parameters,
 * then feeds keys, MIDI clock messages or channel-16 triggers. It then checks the spacing of the
 * recorded note-ons against the step length. Every block must go through block() so that the
 * count, the play head and the recorded positions stay in step.
 */
#include "engine/ArpSeqClock.h"
#include "engine/AutoVoiceController.h"
#include "engine/LfoHandler.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"

#include <gtest/gtest.h>

#include <cmath>

// The arpeggiator and sequencer clock seen from the host: MIDI in, a play head, and the notes the
// plug-in sends back on its MIDI output with their sample positions.

namespace
{
constexpr double sampleRate = 44100.0;
// At this rate 441 samples is a hundredth of a second. Five blocks therefore reach sample 2205,
// and sixty blocks cover 26460 samples, about 4.8 sixteenths at 120 BPM.
constexpr int blockSize = 441;
// 120 BPM: a sixteenth (one step at "1/16") lasts 5512.5 samples.
constexpr double samplesPerStep = 5512.5;

// Reports whatever tempo, quarter-note position and transport state the test last stored, always
// in 4/4.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature{4, 4});
        info.setPpqPosition(ppq);
        info.setIsPlaying(playing);
        return info;
    }

    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = true;
};

// One note message from the processor's output, with its position counted from the start of the
// run rather than from its block.
struct OutNote
{
    bool on;
    int channel;
    int note;
    long position;
};

struct ProcessorRig
{
    // Stores the rate and block size and prepares the core, so the first processed block already
    // runs at 44100 Hz.
    ProcessorRig()
    {
        core.setRateAndBufferSizeDetails(sampleRate, blockSize);
        core.prepareToPlay(sampleRate, blockSize);
    }

    // Takes the value in the parameter's own units and converts it to the normalised 0–1 range
    // before setting it as a host would. An unknown id records a fatal failure naming it and
    // returns without setting anything.
    void set(const juce::String& id, float plainValue)
    {
        auto* parameter = core.getParams().getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    }

    // One block with the given input events (positions inside the block); the play head, when
    // attached, is moved to this block's position first.
    void block(const juce::MidiBuffer& input = {})
    {
        // Converts the sample count to quarter notes at the play head's tempo. At 120 BPM a
        // quarter is 22050 samples, so sample 2205 gives ppq 0.1.
        head.ppq = (double)now / (sampleRate * 60.0 / head.bpm);
        juce::AudioBuffer<float> audio(2, blockSize);
        // The same buffer carries the input into processBlock and the processor's MIDI output back
        // out.
        juce::MidiBuffer midi(input);
        core.processBlock(audio, midi);
        for (const auto metadata : midi)
        {
            const auto m = metadata.getMessage();
            // Only note messages are kept, and their positions are made absolute by adding the
            // block's start.
            if (m.isNoteOnOrOff())
                out.push_back(
                    {m.isNoteOn(), m.getChannel(), m.getNoteNumber(), now + metadata.samplePosition});
        }
        // Advanced only after the output is read, so recorded positions use this block's start.
        now += blockSize;
    }

    void blocks(int count)
    {
        for (int i = 0; i < count; ++i)
            block();
    }

    // Puts one message at the given offset inside a single block, which also advances time by one
    // block.
    void event(const juce::MidiMessage& message, int position = 0)
    {
        juce::MidiBuffer midi;
        midi.addEvent(message, position);
        block(midi);
    }

    std::vector<long> noteOnPositions() const
    {
        std::vector<long> result;
        for (const auto& n : out)
            if (n.on)
                result.push_back(n.position);
        return result;
    }

    ArpSeqClock& clock() { return core.getSynthEngine().voiceController->autoController->getClock(); }

    ZarnCore core;
    FakePlayHead head;
    std::vector<OutNote> out;
    // Sample index of the next block's first sample.
    long now = 0;
};
} // namespace

TEST(ArpProcessor, HostSyncPlaysTheSequencerOnTheHostGrid)
{
    ProcessorRig rig;
    rig.core.setPlayHead(&rig.head);
    rig.set(paramSeqEnabled, 1.0f);
    rig.set(paramMainSyncMode, 1.0f);
    rig.set(paramArpSeqSyncEnabled, 1.0f);
    // The tempo-change test below reads this same value back as "1/16", the step length
    // samplesPerStep assumes.
    rig.set(paramArpSeqTempo, 0.3f);
    rig.blocks(5); // sample 2205: 0.4 into the first step
    rig.event(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100));
    rig.blocks(60);

    const auto positions = rig.noteOnPositions();
    ASSERT_GE(positions.size(), 5u);
    // The key arrives at offset 0 of the block starting at 2205, and its note is expected there
    // without waiting for the grid.
    EXPECT_EQ(positions[0], 2205) << "the first key plays at once";
    for (size_t i = 1; i < positions.size(); ++i)
    {
        // Rounds to the nearest multiple of 5512.5, so a note at 11025 gives 2.0 steps and stays
        // at 11025.
        const double nearest = std::floor((double)positions[i] / samplesPerStep + 0.5) * samplesPerStep;
        EXPECT_NEAR((double)positions[i], nearest, 2.0) << "note " << i;
        // The second gap is only 5512.5 − 2205 = 3307.5 samples, because the first note played off
        // the grid and the next step boundary falls at 5512.5. Every later gap is a full step.
        EXPECT_NEAR((double)(positions[i] - positions[i - 1]),
                    i == 1 ? samplesPerStep - 2205 : samplesPerStep, 2.0);
    }

    // Transport stopped: the clock runs on at the same speed.
    rig.head.playing = false;
    // The loop below starts at this index, so its first gap is the one spanning the moment the
    // transport stopped.
    const auto before = rig.noteOnPositions().size();
    rig.blocks(60);
    const auto after = rig.noteOnPositions();
    // Sixty blocks are about 4.8 steps, so at least four new notes are required.
    ASSERT_GT(after.size(), before + 3);
    for (size_t i = before; i < after.size(); ++i)
        EXPECT_NEAR((double)(after[i] - after[i - 1]), samplesPerStep, 1.0);
}

TEST(ArpProcessor, MidiClockStepsAfterStartAndContinue)
{
    ProcessorRig rig;
    rig.set(paramSeqEnabled, 1.0f);
    rig.set(paramMainSyncMode, 2.0f);
    rig.set(paramArpSeqSyncEnabled, 1.0f);
    rig.set(paramArpSeqTempo, 0.3f); // "1/16": a step every sixth clock
    rig.event(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100));
    rig.blocks(20);
    EXPECT_TRUE(rig.noteOnPositions().empty()) << "no clock, no step";

    rig.event(juce::MidiMessage::midiStart());
    std::vector<long> clockPositions;
    // Each clock goes in a block of its own, so the recorded clock positions are block starts. The
    // continue after the eighth clock takes the following block.
    for (int tick = 1; tick <= 14; ++tick)
    {
        clockPositions.push_back(rig.now);
        rig.event(juce::MidiMessage::midiClock());
        if (tick == 8)
            rig.event(juce::MidiMessage::midiContinue()); // restarts the count
    }
    const auto positions = rig.noteOnPositions();
    ASSERT_EQ(positions.size(), 2u);
    // Index 5 holds the position of the sixth clock after the start.
    EXPECT_EQ(positions[0], clockPositions[5]) << "the sixth clock after start steps at once";
    // Clocks 9 to 14 follow the continue, and clock 14, at index 13, is the sixth of them. Clocks
    // 7 and 8 yield no step because the count restarts.
    EXPECT_EQ(positions[1], clockPositions[13]) << "the sixth clock after continue";
}

TEST(ArpProcessor, ChannelSixteenNotesStepTheSequencer)
{
    ProcessorRig rig;
    rig.set(paramSeqEnabled, 1.0f);
    rig.set(paramMainSyncMode, 3.0f);
    rig.set(paramArpSeqSyncEnabled, 1.0f);
    rig.event(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100));
    rig.blocks(30);
    EXPECT_TRUE(rig.noteOnPositions().empty());

    // Each round takes five blocks: the trigger, its release and three empty blocks. Triggers are
    // therefore 5 × 441 = 2205 samples apart, the gap checked below.
    for (int i = 0; i < 3; ++i)
    {
        rig.event(juce::MidiMessage::noteOn(16, 36, (juce::uint8)100), 100);
        rig.event(juce::MidiMessage::noteOff(16, 36), 100);
        rig.blocks(3);
    }
    const auto positions = rig.noteOnPositions();
    ASSERT_EQ(positions.size(), 3u);
    // Note-offs are checked as well, so no channel-16 trigger note may appear in the output at
    // all.
    for (const auto& n : rig.out)
    {
        EXPECT_EQ(n.note, 60) << "channel-16 notes only step, they do not sound";
    }
    EXPECT_EQ(positions[1] - positions[0], 5L * blockSize);
}

TEST(ArpProcessor, HostTempoChangeOutsideHostSyncRetimesTheSyncedRates)
{
    ProcessorRig rig;
    rig.core.setPlayHead(&rig.head);
    rig.set(paramSeqEnabled, 1.0f);
    rig.set(paramMainSyncMode, 0.0f);
    rig.set(paramArpSeqSyncEnabled, 1.0f);
    rig.set(paramArpSeqTempo, 0.3f);
    rig.set(paramLfoSync, 1.0f);
    rig.set(paramLfoRate, 23.0f / 31.0f); // "1/4"
    rig.head.bpm = 90.0;
    rig.blocks(2);
    EXPECT_FLOAT_EQ(rig.core.getHostBpm(), 90.0f);
    // A synced quarter note at 90 BPM lasts 60 / 90 seconds, giving 1.5 Hz.
    EXPECT_NEAR(rig.core.getSynthEngine().lfoHandler->getRateHz(), 1.5, 1e-9) << "a quarter note at 90 BPM";
    EXPECT_EQ(rig.core.getParams().getParameter(paramArpSeqTempo)->getCurrentValueAsText(), "1/16");

    rig.event(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100));
    // One hundred blocks are 44100 samples, six sixteenths of 7350 samples each.
    rig.blocks(100);
    const auto positions = rig.noteOnPositions();
    ASSERT_GE(positions.size(), 5u);
    // A sixteenth at 90 BPM: 44100 x 60 / 90 / 4 = 7350 samples.
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_NEAR((double)(positions[i] - positions[i - 1]), 7350.0, 1.0) << "note " << i;

    // Free rate: the text is the rate in steps per second.
    rig.set(paramArpSeqSyncEnabled, 0.0f);
    // 1.0 is the top of the plain range, and with sync off it reads as 25.00 steps per second.
    rig.set(paramArpSeqTempo, 1.0f);
    EXPECT_EQ(rig.core.getParams().getParameter(paramArpSeqTempo)->getCurrentValueAsText(), "25.00");
}
