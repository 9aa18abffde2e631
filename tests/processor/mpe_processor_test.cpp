/*
 * Tests the MPE processor and its per-note records. A fixture wires a recording note target into a
 * ZarnMpeProcessor, feeds JUCE MIDI messages to its MPE instrument, and checks both what reaches
 * the target and the values in the per-key MpeNoteState records. Mode and zone changes made
 * through setZone, setLegacyMode or parameterChanged take effect only when processPendingChanges
 * runs, so the helpers call it before each event. Other tests drive MpeNoteState directly to check
 * its linear rise, exponential fall and one-pole bend glide, and the static pressure curve. The
 * rest cover clamping of non-finite input, broken preset settings, note release on mode switches,
 * action messages and copying of the settings block.
 */
#include <gtest/gtest.h>

#include "engine/ZarnMpeInterface.h"
#include "processor/ZarnMpeProcessor.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Records what the MPE input asks of the engine.
struct RecordingNoteTarget : ZarnMpeInterface
{
    // One recorded setNoteOn call; noteOns keeps them in call order.
    struct NoteOn
    {
        int channel;
        int note;
        float velocity;
    };

    // Appends the call and marks the key as held. The note must be 0..127, because
    // std::bitset::set throws std::out_of_range past its size.
    void setNoteOn(int channel, int note, float velocity) override
    {
        noteOns.push_back({channel, note, velocity});
        held.set((size_t)note);
    }
    // Only the note is recorded, since the interface passes no channel with a note-off.
    void setNoteOff(int note) override
    {
        noteOffs.push_back(note);
        held.reset((size_t)note);
    }
    // Reports a polyphonic engine.
    bool isMono() override { return false; }

    std::vector<NoteOn> noteOns;
    std::vector<int> noteOffs;
    // One bit per MIDI key, so held.count() gives how many notes are still sounding after a switch
    // releases them.
    std::bitset<128> held;
};

class MpeProcessorTest : public ::testing::Test
{
protected:
    // target is declared before mpe, so mpe is destroyed first and its pointer never outlives the
    // target.
    MpeProcessorTest() { mpe.noteTarget = &target; }

    // What the dispatch does at every sample: carry out a pending mode change, then hand the
    // sample's event to the instrument.
    void send(const juce::MidiMessage& message)
    {
        // The pending change comes first, so a switch requested before this event is applied
        // before the instrument reads the event.
        mpe.processPendingChanges();
        mpe.mpeInstrument.processNextMidiEvent(message);
    }

    // Sets a lower zone with the given master range and applies it at once. The switch itself
    // sends note-offs (see the release test), so they are cleared to leave only those caused by
    // the test.
    void switchMpeOn(int masterRange = 2)
    {
        mpe.setZone(masterRange);
        mpe.processPendingChanges();
        target.noteOffs.clear();
    }

    static juce::MidiMessage noteOn(int channel, int note, int velocity = 100)
    {
        return juce::MidiMessage::noteOn(channel, note, (juce::uint8)velocity);
    }
    static juce::MidiMessage noteOff(int channel, int note)
    {
        return juce::MidiMessage::noteOff(channel, note);
    }
    static juce::MidiMessage bend(int channel, int value)
    {
        return juce::MidiMessage::pitchWheel(channel, value);
    }
    static juce::MidiMessage pressure(int channel, int value)
    {
        return juce::MidiMessage::channelPressureChange(channel, value);
    }
    static juce::MidiMessage timbre(int channel, int value)
    {
        // Controller 74 carries the MPE timbre dimension.
        return juce::MidiMessage::controllerEvent(channel, 74, value);
    }

    // Advances one key's smoothing by the given number of samples, one step() per sample.
    void stepRecord(int note, int samples)
    {
        for (int i = 0; i < samples; ++i)
            mpe.getNoteState(note).step();
    }

    RecordingNoteTarget target;
    ZarnMpeProcessor mpe;
};
} // namespace

//==============================================================================
TEST_F(MpeProcessorTest, StartsInLegacyModeAndIgnoresExpression)
{
    // A fresh processor is in legacy mode, and its master bend reads 0.5, the centre of its 0..1
    // scale.
    EXPECT_TRUE(mpe.isLegacyMode());
    EXPECT_FALSE(mpe.isMpeEnabled());
    EXPECT_FLOAT_EQ(mpe.getMasterBend(), 0.5f);
    // One record per MIDI key.
    ASSERT_EQ(mpe.noteStates.size(), 128u);

    send(noteOn(2, 60));
    send(bend(2, 16383));
    send(pressure(2, 127));
    send(timbre(2, 127));
    // The direct setters are also expected to leave the record untouched in legacy mode.
    mpe.setMpePressure(60, 1.0f);
    mpe.setMpeTimbre(60, 1.0f);
    mpe.setMpeNotePitchbend(60, 12.0f);
    send(noteOff(2, 60));

    // Notes take the ordinary MIDI path in legacy mode: the MPE input plays nothing and writes no record.
    EXPECT_TRUE(target.noteOns.empty());
    EXPECT_TRUE(target.noteOffs.empty());
    const auto& state = mpe.getNoteState(60);
    EXPECT_EQ(state.pressureTarget, 0.0f);
    EXPECT_EQ(state.timbreTarget, 0.0f);
    EXPECT_EQ(state.noteBendTarget, 0.0f);
    EXPECT_FLOAT_EQ(mpe.getMasterBend(), 0.5f);
}

TEST_F(MpeProcessorTest, NoteOnAndOffReachTheEngineWithChannelAndVelocity)
{
    // Default master range 2; the per-note range is 48 semitones in every MPE test.
    switchMpeOn();

    send(noteOn(3, 64, 127));
    send(noteOn(5, 40, 64));
    ASSERT_EQ(target.noteOns.size(), 2u);
    EXPECT_EQ(target.noteOns[0].channel, 3);
    EXPECT_EQ(target.noteOns[0].note, 64);
    // Velocity 127 must map to 1.0 without exceeding it; 64 maps to about 0.504.
    EXPECT_NEAR(target.noteOns[0].velocity, 1.0f, 1e-6f);
    EXPECT_LE(target.noteOns[0].velocity, 1.0f);
    EXPECT_EQ(target.noteOns[1].note, 40);
    EXPECT_NEAR(target.noteOns[1].velocity, 64.0f / 127.0f, 0.01f);

    send(noteOff(3, 64));
    ASSERT_EQ(target.noteOffs.size(), 1u);
    EXPECT_EQ(target.noteOffs[0], 64);
}

//==============================================================================
TEST_F(MpeProcessorTest, PerNoteBendMovesOnlyItsOwnNoteBy48TimesTheBend)
{
    struct Case
    {
        int value;
        float semitones;
    };
    // 14-bit bend values with 8192 as centre. 12288 sits 4096 above centre, half the upper span,
    // so +24; 4096 sits 4096 below, so −24; 16383 and 0 reach the full ±48.
    const Case cases[] = {{16383, 48.0f}, {0, -48.0f}, {8192, 0.0f}, {12288, 24.0f}, {4096, -24.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE("bend value " + std::to_string(c.value));
        // A fresh processor per case, so no bend from an earlier case carries over.
        ZarnMpeProcessor fresh;
        RecordingNoteTarget freshTarget;
        fresh.noteTarget = &freshTarget;
        fresh.setZone(2);
        fresh.processPendingChanges();

        fresh.mpeInstrument.processNextMidiEvent(noteOn(2, 60));
        // A second note on channel 3 shows the bend is scoped to its own channel.
        fresh.mpeInstrument.processNextMidiEvent(noteOn(3, 64));
        fresh.mpeInstrument.processNextMidiEvent(bend(2, c.value));

        EXPECT_NEAR(fresh.getNoteState(60).noteBendTarget, c.semitones, 0.01f);
        EXPECT_EQ(fresh.getNoteState(64).noteBendTarget, 0.0f);
        // A per-note bend is no master bend.
        EXPECT_NEAR(fresh.getNoteState(60).masterPitchbend, 0.0f, 1e-4f);
        EXPECT_NEAR(fresh.getMasterBend(), 0.5f, 1e-4f);

        // The voice's smoothing reaches the target and leaves the other note alone.
        for (int i = 0; i < 44100; ++i)
        {
            // 44100 steps is one second at the default rate, well past the 200-sample time
            // constant.
            fresh.getNoteState(60).step();
            fresh.getNoteState(64).step();
        }
        EXPECT_NEAR(fresh.getNoteState(60).getNoteBend(), c.semitones, 0.01f);
        EXPECT_EQ(fresh.getNoteState(64).getNoteBend(), 0.0f);
    }
}

TEST_F(MpeProcessorTest, PerNoteBendGlidesWithTheOnePoleAndANewNoteStartsOnItsBend)
{
    switchMpeOn();
    send(noteOn(2, 60));
    send(bend(2, 16383));
    // One-pole of 200 samples at 44100 Hz: after one sample the bend moved by 1/201 of the way.
    stepRecord(60, 1);
    EXPECT_NEAR(mpe.getNoteState(60).getNoteBend(), 48.0f / 201.0f, 1e-4f);
    stepRecord(60, 200);
    EXPECT_NEAR(mpe.getNoteState(60).getNoteBend(), 48.0f * (1.0f - std::pow(200.0f / 201.0f, 201.0f)),
                0.05f);

    // A bend that arrives before the note on a free member channel is the note's start value:
    // the record takes it at once instead of gliding from 0.
    send(bend(4, 0));
    send(noteOn(4, 72));
    EXPECT_NEAR(mpe.getNoteState(72).getNoteBend(), -48.0f, 0.01f);
}

TEST_F(MpeProcessorTest, MasterBendOnChannelOneMovesEveryNoteOfTheZone)
{
    struct Case
    {
        int range;
        int value;
        float master;
    };
    // A master range of 0 bends nothing (the normalisation divides by 1, not by 0).
    const Case cases[] = {
        {12, 16383, 1.0f}, {12, 0, -1.0f}, {2, 4096, -0.5f}, {12, 8192, 0.0f}, {0, 16383, 0.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE("range " + std::to_string(c.range) + ", value " + std::to_string(c.value));
        ZarnMpeProcessor fresh;
        fresh.setZone(c.range);
        fresh.processPendingChanges();

        fresh.mpeInstrument.processNextMidiEvent(noteOn(2, 60));
        // Even a note played on the master channel takes the master bend.
        fresh.mpeInstrument.processNextMidiEvent(noteOn(1, 48)); // on the master channel itself
        fresh.mpeInstrument.processNextMidiEvent(bend(1, c.value));

        for (int note : {60, 48})
        {
            EXPECT_NEAR(fresh.getNoteState(note).getMasterPitchbend(), c.master, 1e-3f) << "note " << note;
            EXPECT_EQ(fresh.getNoteState(note).noteBendTarget, 0.0f) << "note " << note;
        }
        // getMasterBend maps −1..1 onto 0..1. For example, −0.5 becomes 0.25 and +1 becomes 1.0.
        EXPECT_NEAR(fresh.getMasterBend(), c.master * 0.5f + 0.5f, 1e-3f);
    }
}

TEST_F(MpeProcessorTest, MasterAndPerNoteBendAreKeptApart)
{
    // Range 12 makes the master bend non-zero, so it can be told apart from the per-note bend.
    switchMpeOn(12);
    send(noteOn(2, 60));
    send(bend(1, 12288)); // master +0.5
    send(bend(2, 4096));  // per note -24 semitones

    EXPECT_NEAR(mpe.getNoteState(60).noteBendTarget, -24.0f, 0.01f);
    EXPECT_NEAR(mpe.getNoteState(60).getMasterPitchbend(), 0.5f, 1e-3f);
    // A master value of 0.5 maps to 0.5·0.5+0.5 = 0.75.
    EXPECT_NEAR(mpe.getMasterBend(), 0.75f, 1e-3f);
}

//==============================================================================
TEST(MpePressureCurve, HalfPressureFollowsTheSkew)
{
    struct Case
    {
        float scale;
        float pressure;
        float expected;
    };
    // The endpoints 0 and 1 are fixed for every scale. At half pressure the output runs from 0.25
    // (scale 0) through 0.5 (scale 0.5) to 0.75 (scale 1), so scale 0.25 gives 0.375.
    const Case cases[] = {
        {0.0f, 0.5f, 0.25f},   {0.5f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.75f},
        {0.25f, 0.5f, 0.375f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f},
        {1.0f, 0.0f, 0.0f},    {1.0f, 1.0f, 1.0f}, {0.75f, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ZarnMpeProcessor::applyPressureCurve(c.pressure, c.scale), c.expected, 1e-6f)
            << "scale " << c.scale << ", pressure " << c.pressure;
}

TEST_F(MpeProcessorTest, ChannelPressureBecomesTheCurvedTarget)
{
    switchMpeOn();
    send(noteOn(2, 60));

    for (float scale : {0.0f, 0.5f, 1.0f})
    {
        // The scale is read when each pressure event arrives, so changing it between events
        // changes the next target.
        mpe.mpeSettings.pressureScale = scale;
        // Sending 0 first makes 64 a change the instrument will pass on. 64 is just over half, so
        // the expected targets are the half-pressure values of the curve test.
        send(pressure(2, 0));
        send(pressure(2, 64)); // 8192 of 16383
        const float expected = scale == 0.0f ? 0.25f : (scale == 0.5f ? 0.5f : 0.75f);
        EXPECT_NEAR(mpe.getNoteState(60).pressureTarget, expected, 1e-3f) << "scale " << scale;
    }
}

TEST_F(MpeProcessorTest, TimbreIsBipolarOrUnipolar)
{
    struct Case
    {
        bool bipolar;
        int value;
        float expected;
    };
    // Bipolar timbre maps 0, 64 and 127 to −1, 0 and 1. Unipolar maps them to 0, 0.5 and 1.
    const Case cases[] = {{true, 64, 0.0f},   {false, 64, 0.5f}, {true, 127, 1.0f},
                          {false, 127, 1.0f}, {true, 0, -1.0f},  {false, 0, 0.0f}};

    switchMpeOn();
    send(noteOn(2, 60));
    for (const auto& c : cases)
    {
        // The polarity is read when each timbre event arrives.
        mpe.mpeSettings.bipolarTimbre = c.bipolar;
        send(timbre(2, c.value == 64 ? 63 : 64)); // make sure the instrument sees a change
        send(timbre(2, c.value));
        EXPECT_NEAR(mpe.getNoteState(60).timbreTarget, c.expected, 1e-3f)
            << (c.bipolar ? "bipolar" : "unipolar") << ", value " << c.value;
    }
}

TEST_F(MpeProcessorTest, ANewNoteStartsOnItsOwnExpressionNotThePreviousNotes)
{
    switchMpeOn();
    send(noteOn(2, 60));
    send(pressure(2, 127));
    send(timbre(2, 127));
    // 20000 samples is enough for pressure to finish its rise to 1.
    stepRecord(60, 20000);
    ASSERT_NEAR(mpe.getNoteState(60).getPressure(), 1.0f, 1e-3f);
    send(noteOff(2, 60));

    // The record was released toward 0 but its smoothed values are still up when the key comes back.
    EXPECT_EQ(mpe.getNoteState(60).pressureTarget, 0.0f);
    EXPECT_GT(mpe.getNoteState(60).getPressure(), 0.5f);

    // Pressure sent on channel 3 before its note becomes the new note's starting value. The note
    // takes it at once instead of gliding from the old record's raised level.
    send(pressure(3, 32));
    send(noteOn(3, 60));
    const auto& state = mpe.getNoteState(60);
    // 7-bit 32 is the 14-bit 4096.
    EXPECT_NEAR(state.getPressure(), ZarnMpeProcessor::applyPressureCurve(4096.0f / 16383.0f, 1.0f), 1e-5f);
    // Channel 3 has sent no timbre, so the note starts at the neutral 0, although the old record's
    // timbre was near 1.
    EXPECT_NEAR(state.getTimbre(), 0.0f, 1e-3f);
    EXPECT_EQ(state.getNoteBend(), 0.0f);
    // The record leaves its initialising phase once the note-on has been handled.
    EXPECT_FALSE(state.initialising);
}

//==============================================================================
TEST(MpeNoteStateSmoothing, RiseIsLinearOverTheRiseTime)
{
    struct Case
    {
        float rate;
        float riseMs;
    };
    const Case cases[] = {{44100.0f, 200.0f}, {48000.0f, 200.0f}, {44100.0f, 10.0f}, {96000.0f, 1000.0f}};

    for (const auto& c : cases)
    {
        MpeNoteState state;
        state.setSampleRate(c.rate);
        state.beginNote(c.riseMs, 200.0f);
        // Initialisation ends before the targets are set, so they are smoothed. During
        // initialisation a target is taken at once, as the fall test shows.
        state.endInitialisation();
        state.setPressureTarget(1.0f);
        state.setTimbreTarget(1.0f);

        // The rise length in samples: 200 ms at 44100 Hz is 8820 samples, 10 ms is 441, and 1000
        // ms at 96000 Hz is 96000.
        const int expectedSamples = (int)std::ceil(c.riseMs * c.rate * 0.001f);
        int samples = 0;
        float halfwayValue = 0.0f;
        // The 10× bound stops the loop if the rise never reaches 1.
        while (state.getPressure() < 1.0f && samples < 10 * expectedSamples)
        {
            state.step();
            ++samples;
            // Halfway through the expected time, a linear rise is at half the distance.
            if (samples == expectedSamples / 2)
                halfwayValue = state.getPressure();
        }
        // The step is summed in single precision, so long rises end a little early.
        EXPECT_NEAR(samples, expectedSamples, std::max(2.0, expectedSamples * 0.002))
            << "rate " << c.rate << ", rise " << c.riseMs;
        EXPECT_NEAR(halfwayValue, 0.5f, 0.01f) << "linear: half the time gives half the way";
        EXPECT_EQ(state.getTimbre(), 1.0f) << "timbre rises the same way";
    }
}

TEST(MpeNoteStateSmoothing, FallIsExponentialWithTheFallTimeAsTimeConstant)
{
    struct Case
    {
        float rate;
        float fallMs;
    };
    const Case cases[] = {{44100.0f, 200.0f}, {48000.0f, 100.0f}, {44100.0f, 2000.0f}};

    for (const auto& c : cases)
    {
        MpeNoteState state;
        state.setSampleRate(c.rate);
        state.beginNote(10.0f, c.fallMs);
        state.setPressureTarget(1.0f); // initialising: taken at once
        state.setTimbreTarget(1.0f);
        state.endInitialisation();
        // Release sets the targets to 0, so both values fall from 1.
        state.release();

        // One time constant in samples: 200 ms at 44100 Hz is 8820. After that many steps an
        // exponential fall leaves e^−1 ≈ 0.368.
        const int timeConstant = (int)std::lround(c.fallMs * c.rate * 0.001f);
        for (int i = 0; i < timeConstant; ++i)
            state.step();
        EXPECT_NEAR(state.getPressure(), std::exp(-1.0f), 2e-3f)
            << "rate " << c.rate << ", fall " << c.fallMs;
        EXPECT_NEAR(state.getTimbre(), std::exp(-1.0f), 2e-3f);
    }
}

TEST_F(MpeProcessorTest, RiseAndFallSettingsAreTwoSecondUnitsTakenAtNoteStart)
{
    mpe.mpeSettings.rise = 0.05f; // 100 ms
    mpe.mpeSettings.fall = 0.25f; // 500 ms
    mpe.setSampleRate(48000.0f);
    switchMpeOn();
    send(noteOn(2, 60));

    const auto& state = mpe.getNoteState(60);
    EXPECT_FLOAT_EQ(state.pressureRiseTime, 100.0f);
    EXPECT_FLOAT_EQ(state.timbreFallTime, 500.0f);
    // 100 ms at 48000 Hz is 4800 samples, so the linear step is 1/4800. 500 ms is 24000 samples,
    // so the per-sample fall coefficient is exp(−1/24000).
    EXPECT_NEAR(state.pressureRiseStep, 1.0f / 4800.0f, 1e-9f);
    EXPECT_NEAR(state.timbreFallCoefficient, std::exp(-1.0f / 24000.0f), 1e-7f);

    // A later change of the settings applies to the next note, not the sounding one.
    mpe.mpeSettings.rise = 0.5f;
    // The sounding note keeps the rise time it was given at note start.
    EXPECT_FLOAT_EQ(mpe.getNoteState(60).pressureRiseTime, 100.0f);
}

TEST(MpeNoteStateSmoothing, RateSetUpRestartsTheBendAndRateZeroIsImmediate)
{
    MpeNoteState state;
    state.setSampleRate(44100.0f);
    // A bend target set without beginNote still glides.
    state.setNoteBendTarget(12.0f);
    for (int i = 0; i < 100; ++i)
        state.step();
    ASSERT_GT(state.getNoteBend(), 0.0f);

    // A new rate restarts the bend at 0 and rescales the coefficient to keep the same time. 200
    // samples at 44100 Hz becomes about 217.7 samples at 48000 Hz.
    state.setSampleRate(48000.0f);
    EXPECT_EQ(state.getNoteBend(), 0.0f);
    EXPECT_NEAR(state.noteBendCoefficient, 200.0f * 48000.0f / 44100.0f, 1e-3f);

    // A host that has not given a rate yet: every change lands at once, nothing becomes NaN.
    for (float rate : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        MpeNoteState zeroRate;
        zeroRate.setSampleRate(rate);
        zeroRate.beginNote(200.0f, 200.0f);
        zeroRate.endInitialisation();
        zeroRate.setPressureTarget(0.7f);
        zeroRate.setNoteBendTarget(5.0f);
        zeroRate.step();
        EXPECT_EQ(zeroRate.getPressure(), 0.7f) << "rate " << rate;
        EXPECT_EQ(zeroRate.getNoteBend(), 5.0f) << "rate " << rate;
    }
}

TEST(MpeNoteStateSmoothing, ANeutralRecordStaysNeutral)
{
    // A default-constructed record, never given a note or a rate.
    MpeNoteState neutral;
    for (int i = 0; i < 1000; ++i)
        neutral.step();
    EXPECT_EQ(neutral.getPressure(), 0.0f);
    EXPECT_EQ(neutral.getTimbre(), 0.0f);
    EXPECT_EQ(neutral.getNoteBend(), 0.0f);
    EXPECT_EQ(neutral.getMasterPitchbend(), 0.0f);

    // Keys outside 0..127 (a sequencer offset past the range) get a record too, never null.
    ZarnMpeProcessor mpe;
    for (int note : {-1, 128, 1000, std::numeric_limits<int>::min()})
    {
        auto& state = mpe.getNoteState(note);
        state.step();
        EXPECT_EQ(state.getNoteBend(), 0.0f) << "note " << note;
        mpe.setMpeMasterPitchbend(note, 0.3f); // must not touch a real record
    }
    // The writes to bad keys must leave all 128 real records at a master bend of 0.
    for (int note = 0; note < 128; ++note)
        ASSERT_EQ(mpe.getNoteState(note).getMasterPitchbend(), 0.0f) << "note " << note;
}

//==============================================================================
TEST_F(MpeProcessorTest, OutsideValuesAreMadeFiniteAndClampedBeforeTheyReachARecord)
{
    switchMpeOn();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        float value;
        float pressure, timbre, bend, master;
    };
    // Non-finite input becomes 0 for every value. Large values clamp to 1, 1, maxNoteBend and 1.
    // Very negative values clamp pressure to 0, because it is unipolar, while timbre, bend and
    // master go to their negative limits.
    const Case cases[] = {
        {"NaN", nan, 0.0f, 0.0f, 0.0f, 0.0f},
        {"+inf", inf, 0.0f, 0.0f, 0.0f, 0.0f},
        {"-inf", -inf, 0.0f, 0.0f, 0.0f, 0.0f},
        {"huge", 1e9f, 1.0f, 1.0f, MpeNoteState::maxNoteBend, 1.0f},
        {"very negative", -1e9f, 0.0f, -1.0f, -MpeNoteState::maxNoteBend, -1.0f},
    };
    for (const auto& c : cases)
    {
        // The cases run in turn on the same record, so each case overwrites the previous one. The
        // setters are called directly here, with MPE on.
        mpe.setMpePressure(60, c.value);
        mpe.setMpeTimbre(60, c.value);
        mpe.setMpeNotePitchbend(60, c.value);
        mpe.setMpeMasterPitchbend(60, c.value);
        const auto& state = mpe.getNoteState(60);
        EXPECT_EQ(state.pressureTarget, c.pressure) << c.name;
        EXPECT_EQ(state.timbreTarget, c.timbre) << c.name;
        EXPECT_EQ(state.noteBendTarget, c.bend) << c.name;
        EXPECT_EQ(state.getMasterPitchbend(), c.master) << c.name;
    }
}

TEST_F(MpeProcessorTest, BrokenSettingsFromAPresetDoNotBreakTheRecords)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The broken values are set before the switch, so the note-on and pressure events read them.
    mpe.mpeSettings.pressureScale = nan;
    mpe.mpeSettings.rise = std::numeric_limits<float>::infinity();
    mpe.mpeSettings.fall = -5.0f;
    mpe.mpeSettings.pitchbendRangeSteps = nan;
    switchMpeOn();

    send(noteOn(2, 60));
    send(pressure(2, 64));
    auto& state = mpe.getNoteState(60);
    EXPECT_NEAR(state.pressureTarget, 0.75f, 1e-3f) << "a NaN skew counts as the default 1.0";
    EXPECT_TRUE(std::isfinite(state.pressureRiseStep));
    EXPECT_GT(state.pressureRiseStep, 0.0f) << "an infinite rise still rises";
    for (int i = 0; i < 100; ++i)
        state.step();
    EXPECT_TRUE(std::isfinite(state.getPressure()));

    // Applying the control recomputes the master range from the step count. With a NaN count, 12
    // steps is used, so a value of 1.0 gives 12.
    mpe.parameterChanged("controlbenderdco", 1.0f);
    EXPECT_EQ(mpe.mpeSettings.getMasterPitchbendRange(), 12) << "a NaN step count counts as 12";
}

//==============================================================================
TEST_F(MpeProcessorTest, MasterRangeFollowsControlBenderDco)
{
    struct Case
    {
        float value;
        int range;
    };
    // The range is value × 12 steps, rounded to nearest. 0.04 gives 0.48, so 0. 0.0417 gives
    // 0.5004, so 1. 0.5 gives 6.
    const Case cases[] = {{1.0f, 12}, {0.04f, 0}, {0.5f, 6}, {0.0f, 0}, {0.0417f, 1}};

    // Legacy mode: the range is kept, but the instrument is not touched.
    for (const auto& c : cases)
    {
        mpe.parameterChanged("controlbenderdco", c.value);
        EXPECT_EQ(mpe.mpeSettings.masterPitchbendRange.load(), c.range) << "value " << c.value;
        mpe.processPendingChanges();
        EXPECT_TRUE(mpe.isLegacyMode());
    }
    EXPECT_TRUE(target.noteOffs.empty());

    // MPE on: the zone follows at the next sample.
    mpe.parameterChanged("mpeEnabled", 1.0f);
    mpe.processPendingChanges();
    // Until the next processPendingChanges, the instrument's zone keeps the default range 1.
    mpe.parameterChanged("controlbenderdco", 1.0f);
    EXPECT_EQ(mpe.mpeInstrument.getZoneLayout().getLowerZone().masterPitchbendRange, 1);
    mpe.processPendingChanges();
    const auto zone = mpe.mpeInstrument.getZoneLayout().getLowerZone();
    EXPECT_EQ(zone.masterPitchbendRange, 12);
    // The lower zone takes all 15 member channels, and no upper zone is set up.
    EXPECT_EQ(zone.numMemberChannels, 15);
    EXPECT_EQ(zone.perNotePitchbendRange, 48);
    EXPECT_FALSE(mpe.mpeInstrument.getZoneLayout().getUpperZone().isActive());
}

TEST_F(MpeProcessorTest, MpeEnabledSwitchesAtTheNextSampleFromHalfUp)
{
    struct Case
    {
        float value;
        bool on;
    };
    // Any value of 0.5 or above turns MPE on; 0.49 stays off.
    const Case cases[] = {{1.0f, true}, {0.0f, false}, {0.5f, true}, {0.49f, false}};
    for (const auto& c : cases)
    {
        mpe.parameterChanged("mpeEnabled", c.value);
        EXPECT_EQ(mpe.isMpeEnabled(), c.on) << "the request is visible at once, value " << c.value;
        mpe.processPendingChanges();
        EXPECT_EQ(mpe.isLegacyMode(), !c.on) << "value " << c.value;
    }

    // The zone is limited to 0..96.
    mpe.setZone(500);
    mpe.processPendingChanges();
    EXPECT_EQ(mpe.mpeInstrument.getZoneLayout().getLowerZone().masterPitchbendRange, 96);
    // Legacy mode uses a pitchbend range of 1 over channels 1 to 16; the JUCE range end 17 is
    // exclusive.
    mpe.setLegacyMode();
    mpe.processPendingChanges();
    EXPECT_EQ(mpe.mpeInstrument.getLegacyModePitchbendRange(), 1);
    EXPECT_EQ(mpe.mpeInstrument.getLegacyModeChannelRange(), juce::Range<int>(1, 17));
}

TEST_F(MpeProcessorTest, SwitchingReleasesEveryNoteOnlyWhenTheAudioThreadRuns)
{
    struct Case
    {
        const char* name;
        bool startOn;
        const char* id;
        float value;
    };
    // The last two cases request the mode already in force and still expect every note to be
    // released.
    const Case cases[] = {
        {"MPE on to off", true, "mpeEnabled", 0.0f},
        {"MPE off to on", false, "mpeEnabled", 1.0f},
        {"master range while on", true, "controlbenderdco", 1.0f},
        {"on again while on", true, "mpeEnabled", 1.0f},
        {"off again while off", false, "mpeEnabled", 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingNoteTarget engine;
        ZarnMpeProcessor fresh;
        fresh.noteTarget = &engine;
        if (c.startOn)
        {
            fresh.setZone(2);
            fresh.processPendingChanges();
            fresh.mpeInstrument.processNextMidiEvent(noteOn(2, 60));
            fresh.mpeInstrument.processNextMidiEvent(noteOn(3, 67));
        }
        else
        {
            // With MPE off the dispatch plays notes itself; the instrument still sees every event.
            fresh.mpeInstrument.processNextMidiEvent(noteOn(1, 60));
            fresh.mpeInstrument.processNextMidiEvent(noteOn(1, 67));
            // The engine is told directly, as the dispatch would do with MPE off, so held shows
            // two sounding notes.
            engine.setNoteOn(1, 60, 0.8f);
            engine.setNoteOn(1, 67, 0.8f);
        }
        ASSERT_EQ(engine.held.count(), 2u);
        engine.noteOffs.clear();

        fresh.parameterChanged(c.id, c.value);
        EXPECT_TRUE(engine.noteOffs.empty()) << "nothing is released on the calling thread";
        EXPECT_EQ(engine.held.count(), 2u);

        fresh.processPendingChanges();
        EXPECT_EQ(engine.held.count(), 0u);
        // At least 128 note-offs are expected, because every key is released whether or not it was
        // held.
        EXPECT_GE(engine.noteOffs.size(), 128u) << "every note 0..127 gets a note-off";
        EXPECT_EQ(fresh.mpeInstrument.getNumPlayingNotes(), 0);

        // Carried out once.
        engine.noteOffs.clear();
        // The pending request was consumed, so a second call releases nothing.
        fresh.processPendingChanges();
        EXPECT_TRUE(engine.noteOffs.empty());
    }
}

TEST_F(MpeProcessorTest, StateChangedIsSentAsAnActionMessage)
{
    struct Listener : juce::ActionListener
    {
        void actionListenerCallback(const juce::String& message) override { messages.add(message); }
        juce::StringArray messages;
    } listener;

    mpe.addActionListener(&listener);
    mpe.sendStateChanged();
    // Action messages arrive through the message thread, so the dispatch loop runs for 50 ms to
    // deliver them.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    mpe.removeActionListener(&listener);
    EXPECT_EQ(listener.messages, juce::StringArray("StateChanged"));
}

TEST_F(MpeProcessorTest, SettingsBlockCopiesAsAValue)
{
    // The fields are atomics, read back with load(). Assignment and the copy constructor must
    // carry each field's value.
    MpeSettings other;
    other.pitchbendRangeSteps = 24.0f;
    other.masterPitchbendRange = 7;
    other.crossfade1 = 0.3f;
    other.crossfade2 = 0.6f;
    other.rise = 0.2f;
    other.fall = 0.4f;
    other.bipolarTimbre = false;
    other.pressureScale = 0.25f;

    mpe.mpeSettings = other;
    const MpeSettings copy(mpe.mpeSettings);
    EXPECT_EQ(copy.pitchbendRangeSteps.load(), 24.0f);
    EXPECT_EQ(copy.masterPitchbendRange.load(), 7);
    EXPECT_EQ(copy.crossfade1.load(), 0.3f);
    EXPECT_EQ(copy.crossfade2.load(), 0.6f);
    EXPECT_EQ(copy.rise.load(), 0.2f);
    EXPECT_EQ(copy.fall.load(), 0.4f);
    EXPECT_FALSE(copy.bipolarTimbre.load());
    EXPECT_EQ(copy.pressureScale.load(), 0.25f);

    // Defaults of a fresh block.
    const MpeSettings defaults;
    // These defaults are what a fresh processor runs with; the pressure test above relies on scale
    // 1.0.
    EXPECT_EQ(defaults.getPitchbendRangeSteps(), 12.0f);
    EXPECT_EQ(defaults.getMasterPitchbendRange(), 1);
    EXPECT_EQ(defaults.getCrossfade1(), 1.0f);
    EXPECT_EQ(defaults.getCrossfade2(), 0.0f);
    EXPECT_EQ(defaults.getRise(), 0.1f);
    EXPECT_EQ(defaults.getFall(), 0.1f);
    EXPECT_TRUE(defaults.isBipolarTimbre());
    EXPECT_EQ(defaults.getPressureScale(), 1.0f);
}

TEST_F(MpeProcessorTest, EventsReachTheInstrumentOnlyWithMpeOnAndAfterAPendingSwitch)
{
    // MPE off: the instrument is left alone (no lock, no note list on the audio thread).
    mpe.processNextMidiEvent(noteOn(1, 60));
    EXPECT_EQ(mpe.mpeInstrument.getNumPlayingNotes(), 0);
    EXPECT_TRUE(target.noteOns.empty());

    // A switch requested just before an event is carried out before the event is read.
    mpe.setZone(2);
    mpe.processNextMidiEvent(noteOn(2, 62));
    EXPECT_EQ(mpe.mpeInstrument.getNumPlayingNotes(), 1);
    ASSERT_EQ(target.noteOns.size(), 1u);
    EXPECT_EQ(target.noteOns[0].note, 62);

    mpe.setLegacyMode();
    mpe.processNextMidiEvent(noteOn(2, 64));
    EXPECT_EQ(mpe.mpeInstrument.getNumPlayingNotes(), 0);
    EXPECT_EQ(target.noteOns.size(), 1u);
    // The release sweep is expected to end on key 127.
    EXPECT_EQ(target.noteOffs.back(), 127) << "the switch ended every note first";
}
