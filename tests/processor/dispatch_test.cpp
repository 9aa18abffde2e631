/*
 * Feeds MIDI buffers to a processor in 64-sample blocks and checks how each kind of event is
 * dispatched: timing and order within a block, malformed bytes, wheels as parameters, MIDI clock
 * division, sustain, channel-16 triggers, all-notes-off, MIDI learn, MPE bend and program changes.
 * The fixture runs non-realtime, so wheel changes reach the parameters inside the block. render()
 * returns only note ons and offs from the output, with the channel masked off, so expectations
 * ignore controllers and channels.
 */
#include <gtest/gtest.h>

#include "engine/Arpeggiator.h"
#include "engine/ArpSeqClock.h"
#include "engine/AutoVoiceController.h"
#include "engine/ManualVoiceController.h"
#include "engine/ParamHelper.h"
#include "engine/SynthEngine.h"
#include "engine/SynthVoice.h"
#include "engine/VoiceController.h"
#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnMidiProcessorBase.h"
#include "processor/ZarnMpeProcessor.h"
#include "processor/ZarnProperties.h"

#include <vector>

namespace
{
struct Event
{
    int status; // with the channel nibble cleared
    int note;
    int position;
    // Velocity and channel are left out of the comparison.
    bool operator==(const Event& o) const
    {
        return status == o.status && note == o.note && position == o.position;
    }
};

// Lets gtest print mismatching events, with the status shown in hex.
std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << "{" << std::hex << e.status << std::dec << " " << e.note << " @" << e.position << "}";
}

class DispatchTest : public ::testing::Test
{
protected:
    DispatchTest()
    {
        core.setRateAndBufferSizeDetails(44100.0, blockSize);
        core.prepareToPlay(44100.0, blockSize);
        // In this mode wheel messages change their parameters within the block; the pitch-wheel
        // test shows that in realtime they wait for the MIDI processor's timer.
        core.setNonRealtime(true);
        render({}); // the first block takes up the host's rate
    }

    // Renders one block and returns the note events the voices sent to the host.
    std::vector<Event> render(juce::MidiBuffer midi, int samples = blockSize)
    {
        juce::AudioBuffer<float> audio(2, samples);
        core.processBlock(audio, midi);
        std::vector<Event> events;
        for (const auto metadata : midi)
        {
            const auto m = metadata.getMessage();
            // Masking turns 0x93 on channel 4 into 0x90. isNoteOn is false at velocity zero, so
            // such a message is recorded as 0x80.
            const int type = m.getRawData()[0] & 0xF0;
            if (type == 0x80 || type == 0x90)
                events.push_back({m.isNoteOn() ? 0x90 : 0x80, m.getNoteNumber(), metadata.samplePosition});
        }
        return events;
    }

    static juce::MidiBuffer buffer(std::initializer_list<std::pair<juce::MidiMessage, int>> events)
    {
        juce::MidiBuffer midi;
        for (const auto& [message, position] : events)
            midi.addEvent(message, position);
        return midi;
    }

    void set(const juce::String& id, float plainValue)
    {
        auto* parameter = core.getParams().getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    }
    // Returns the normalised 0–1 value, not the plain one.
    float value(const juce::String& id) { return core.getParams().getParameter(id)->getValue(); }

    SynthEngine& engine() { return core.getSynthEngine(); }
    ParamHelper& helper() { return *engine().paramHelper; }
    ManualVoiceController& manual() { return *engine().voiceController->manualController; }
    AutoVoiceController& autoSide() { return *engine().voiceController->autoController; }

    static juce::MidiMessage on(int note, int velocity = 100, int channel = 1)
    {
        return juce::MidiMessage::noteOn(channel, note, (juce::uint8)velocity);
    }
    static juce::MidiMessage off(int note, int channel = 1)
    {
        return juce::MidiMessage::noteOff(channel, note);
    }
    static juce::MidiMessage cc(int controller, int value, int channel = 1)
    {
        return juce::MidiMessage::controllerEvent(channel, controller, value);
    }

    static constexpr int blockSize = 64;
    ZarnCore core;
};
} // namespace

TEST_F(DispatchTest, EventsActAtTheirSamplePositionInBufferOrder)
{
    // Key 60 is still held in the next block. There, in the default voice mode, each new key ends
    // the sounding one at the same sample.
    EXPECT_EQ(render(buffer({{on(60), 5}})), (std::vector<Event>{{0x90, 60, 5}}));

    // Two events at one position are both dispatched before that sample renders, in order.
    EXPECT_EQ(render(buffer({{on(64), 7}, {on(67), 7}})),
              (std::vector<Event>{{0x80, 60, 7}, {0x90, 64, 7}, {0x80, 64, 7}, {0x90, 67, 7}}));

    // Events at or beyond the block length are never dispatched.
    EXPECT_TRUE(render(buffer({{on(70), blockSize}})).empty());
}

TEST_F(DispatchTest, NoteOnWithVelocityZeroIsANoteOff)
{
    render(buffer({{on(60), 0}}));
    // Key 60 from the block before is ended at offset 10, and voice 0's gate is cleared.
    EXPECT_EQ(render(buffer({{on(60, 0), 10}})), (std::vector<Event>{{0x80, 60, 10}}));
    EXPECT_FALSE(manual().getVoice(0).gateOn);
}

TEST_F(DispatchTest, MalformedDataBytesAreIgnored)
{
    // Each of these has a data byte above 127 and sits at positions 1 to 3. Only the valid note at
    // 4 may come out.
    const juce::uint8 badNote[] = {0x90, 200, 100};
    const juce::uint8 badVelocity[] = {0x90, 60, 0xC8};
    const juce::uint8 badController[] = {0xB0, 0xF0, 127};
    juce::MidiBuffer midi;
    midi.addEvent(badNote, 3, 1);
    midi.addEvent(badVelocity, 3, 2);
    midi.addEvent(badController, 3, 3);
    midi.addEvent(on(62), 4);
    EXPECT_EQ(render(midi), (std::vector<Event>{{0x90, 62, 4}}));
}

TEST_F(DispatchTest, PitchBendAndModulationWheelBecomeParameterChanges)
{
    struct Case
    {
        juce::MidiMessage message;
        const char* id;
        float expected;
    };
    // Bend maps 0..16383 onto 0..1 by dividing by 16383, so the centre value 8192 lands slightly
    // above 0.5. Controller 1 divides by 127. Both are taken from any channel.
    const std::vector<Case> cases{
        {juce::MidiMessage::pitchWheel(1, 0x2000), "pitchwheel", 8192.0f / 16383.0f},
        {juce::MidiMessage::pitchWheel(1, 16383), "pitchwheel", 1.0f},
        {juce::MidiMessage::pitchWheel(1, 0), "pitchwheel", 0.0f},
        {juce::MidiMessage::pitchWheel(5, 0x2001), "pitchwheel", 8193.0f / 16383.0f},
        {cc(1, 127), "modulationwheel", 1.0f},
        {cc(1, 64, 9), "modulationwheel", 64.0f / 127.0f},
    };
    for (const auto& c : cases)
    {
        render(buffer({{c.message, 3}}));
        EXPECT_EQ(value(c.id), c.expected) << c.message.getDescription();
    }
    // The engine rescales the parameter to −1..1: 2 × 8193/16383 − 1 ≈ 0.000244, from the last
    // bend case.
    EXPECT_FLOAT_EQ(helper().pitchWheel, 2.0f * (8193.0f / 16383.0f) - 1.0f)
        << "the engine follows the parameter";
    EXPECT_FLOAT_EQ(helper().modulationWheel, 64.0f / 127.0f);

    // In real time the change waits for the message thread's timer.
    core.setNonRealtime(false);
    render(buffer({{juce::MidiMessage::pitchWheel(1, 0), 0}}));
    // The block has run, but the parameter still holds the previous bend until the timer is
    // called.
    EXPECT_EQ(value("pitchwheel"), 8193.0f / 16383.0f);
    core.getMidiProcessorBase().timerCallback();
    EXPECT_EQ(value("pitchwheel"), 0.0f);
}

// MIDI clock: a step is requested on every n-th clock after a start, n = trunc(6 / speed factor)
// computed in single precision.
TEST_F(DispatchTest, MidiClockDividerFollowsTheSpeedFactor)
{
    set(paramMainSyncMode, 2.0f);
    set(paramArpSeqSyncEnabled, 1.0f);
    // These are the expected divisors, one for each of the twelve divisions. Twenty-four clocks
    // give 24 / n steps in integer division, so the divisor 9 yields steps at clocks 9 and 18
    // only.
    const int expectedDivider[] = {12, 9, 8, 6, 4, 4, 3, 2, 2, 2, 1, 1};
    auto& clock = autoSide().getClock();

    for (int division = 0; division < 12; ++division)
    {
        set(paramArpSeqTempo, (float)division / 11.0f);
        // division / 11 must land exactly on each division index through the parameter's
        // conversion.
        ASSERT_EQ(clock.rateDivision.load(), division);
        // One-sample blocks keep each message apart, so every tick can be judged on its own.
        render(buffer({{juce::MidiMessage::midiStart(), 0}}), 1);
        // The test clears the flag after each read, so every tick is checked separately.
        clock.stepTriggered = false;

        std::vector<int> stepsAt;
        for (int tick = 1; tick <= 24; ++tick)
        {
            render(buffer({{juce::MidiMessage::midiClock(), 0}}), 1);
            if (clock.stepTriggered)
            {
                stepsAt.push_back(tick);
                clock.stepTriggered = false;
            }
        }
        const int n = expectedDivider[division];
        ASSERT_FALSE(stepsAt.empty()) << "division " << division;
        EXPECT_EQ(stepsAt.front(), n) << "division " << division << " speed " << clock.speedFactor.load();
        EXPECT_EQ((int)stepsAt.size(), 24 / n) << "division " << division;
    }

    // A start in mid-count restarts the count; a continue does the same.
    set(paramArpSeqTempo, 3.0f / 11.0f);
    // At 3/11 the divisor is 6. Four clocks leave the count part way, and after the restart the
    // sixth following clock, not the second, must step.
    for (auto restart : {juce::MidiMessage::midiStart(), juce::MidiMessage::midiContinue()})
    {
        for (int tick = 0; tick < 4; ++tick)
            render(buffer({{juce::MidiMessage::midiClock(), 0}}), 1);
        render(buffer({{restart, 0}}), 1);
        clock.stepTriggered = false;
        int firstStep = 0;
        for (int tick = 1; tick <= 6 && firstStep == 0; ++tick)
        {
            render(buffer({{juce::MidiMessage::midiClock(), 0}}), 1);
            if (clock.stepTriggered)
                firstStep = tick;
        }
        EXPECT_EQ(firstStep, 6) << restart.getDescription();
    }

    // Outside MIDI-clock sync the clock messages are ignored.
    set(paramMainSyncMode, 0.0f);
    // Cleared so that any step during the next 24 clocks would show.
    clock.stepTriggered = false;
    for (int tick = 0; tick < 24; ++tick)
        render(buffer({{juce::MidiMessage::midiClock(), 0}}), 1);
    EXPECT_FALSE(clock.stepTriggered);
}

TEST_F(DispatchTest, SustainHoldsManualVoicesOrTheArpeggiator)
{
    // Controller 64 counts as down at 64 and up at 63, whatever the channel, and reaches every
    // voice.
    render(buffer({{cc(64, 64), 0}}));
    EXPECT_TRUE(manual().sustainHeld);
    for (int i = 0; i < ManualVoiceController::numVoices; ++i)
        EXPECT_TRUE(manual().getVoice(i).sustainHeld) << "voice " << i;
    render(buffer({{cc(64, 63, 4), 0}}));
    EXPECT_FALSE(manual().sustainHeld);
    EXPECT_FALSE(manual().getVoice(11).sustainHeld);

    set(paramArpEnabled, 1.0f);
    auto& arp = autoSide().getArpeggiator();
    render(buffer({{cc(64, 127), 0}}));
    EXPECT_TRUE(arp.hold);
    EXPECT_FALSE(manual().sustainHeld) << "with the arpeggiator on the pedal holds the arpeggio";
    render(buffer({{cc(64, 0), 0}}));
    EXPECT_FALSE(arp.hold);

    set(paramArpSeqHold, 1.0f);
    // An empty block is rendered after the hold switch is set, before the reset flag is cleared
    // and the pedal is pressed and released within one block.
    render({});
    arp.resetRequested = false;
    render(buffer({{cc(64, 127), 0}, {cc(64, 0), 1}}));
    EXPECT_TRUE(arp.hold) << "releasing the pedal keeps the hold switch's hold";
    EXPECT_FALSE(arp.resetRequested.load());
}

TEST_F(DispatchTest, Channel16NotesStepTheArpeggiatorInsteadOfPlaying)
{
    set(paramMainSyncMode, 3.0f);
    set(paramArpSeqSyncEnabled, 1.0f);
    set(paramArpEnabled, 1.0f);
    auto& arp = autoSide().getArpeggiator();

    // A key is held, but without a trigger nothing plays.
    EXPECT_TRUE(render(buffer({{on(60), 0}})).empty()) << "no step without a trigger";
    // The channel-16 note at offset 10 steps the arpeggiator, so held key 60 sounds at that
    // position.
    EXPECT_EQ(render(buffer({{on(72, 100, 16), 10}})), (std::vector<Event>{{0x90, 60, 10}}));
    EXPECT_EQ(arp.getKeys(), (std::vector<int>{60})) << "the channel-16 note is not a key";

    render(buffer({{off(72, 16), 0}}));
    render(buffer({{on(64, 100, 15), 0}}));
    EXPECT_EQ(arp.getKeys(), (std::vector<int>{64, 60})) << "channel 15 plays as usual";
}

TEST_F(DispatchTest, AllNotesOffResetsEveryPlayer)
{
    set(paramPolymode, 1.0f);
    render({});
    render(buffer({{on(60), 0}, {on(64), 0}}));
    // In poly mode both keys end at the controller's position, and controller 123 acts from
    // channel 7 too.
    EXPECT_EQ(render(buffer({{cc(123, 0, 7), 20}})), (std::vector<Event>{{0x80, 60, 20}, {0x80, 64, 20}}));
    render(buffer({{on(60), 0}}));
    EXPECT_EQ(render(buffer({{cc(120, 0), 3}})), (std::vector<Event>{{0x80, 60, 3}}));
}

// Hosts send all-notes-off and the next notes at one sample (loop and transport starts): the reset
// acts where it stands among that sample's events, so the notes before it end and those after it
// play on, in both voice modes.
TEST_F(DispatchTest, AllNotesOffActsInEventOrderWithinItsSample)
{
    struct Case
    {
        const char* name;
        float polymode;
        int controller;
    };
    const Case cases[] = {{"poly, all notes off", 1.0f, 123},
                          {"poly, all sound off", 1.0f, 120},
                          {"mono, all notes off", 0.0f, 123}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        set(paramPolymode, c.polymode);
        // Ends whatever the previous case left playing, then renders an empty block so each case
        // starts from silence.
        render(buffer({{cc(123, 0), 0}}));
        render(juce::MidiBuffer(), blockSize);

        // All three events share sample 9. Only the key before the reset is ended, and 67 starts
        // after it.
        const auto events = render(buffer({{on(60), 9}, {cc(c.controller, 0), 9}, {on(67), 9}}));
        EXPECT_EQ(events, (std::vector<Event>{{0x90, 60, 9}, {0x80, 60, 9}, {0x90, 67, 9}}));

        // The note after the reset still sounds and is held a block later.
        juce::AudioBuffer<float> audio(2, blockSize);
        juce::MidiBuffer none;
        core.processBlock(audio, none);
        EXPECT_GT(audio.getMagnitude(0, 0, blockSize), 0.0f) << "the note after the reset is silent";
        bool held = false;
        for (int i = 0; i < ManualVoiceController::numVoices; ++i)
            held = held || (manual().getVoice(i).gateOn && manual().getVoice(i).note == 67);
        EXPECT_TRUE(held) << "no voice holds the key pressed after the reset";

        EXPECT_EQ(render(buffer({{off(67), 2}})), (std::vector<Event>{{0x80, 67, 2}}));
    }

    // The arpeggiator keeps the key that follows the reset and forgets the one before it.
    set(paramPolymode, 0.0f);
    set(paramArpEnabled, 1.0f);
    render({});
    // Same single-sample order with the arpeggiator on.
    render(buffer({{on(60), 4}, {cc(123, 0), 4}, {on(64), 4}}));
    EXPECT_EQ(autoSide().getArpeggiator().getKeys(), (std::vector<int>{64}));
}

TEST_F(DispatchTest, MidiLearnMapsTheLastChangedParameter)
{
    auto& params = core.getParams();
    // Learned mappings store parameter indices, so the expectations compare against the cutoff's
    // index.
    const int cutoff = params.getParameterIndex(paramFilterCutoff);

    set(paramMidiLearn, 1.0f);
    set(paramFilterCutoff, 0.3f);
    // With learning on, the first controller after a parameter change maps to that parameter, and
    // its value 127 applies at once as 1.0.
    render(buffer({{cc(20, 127), 0}}));
    EXPECT_EQ(params.midiLearnMap.get(20), cutoff);
    EXPECT_EQ(value(paramFilterCutoff), 1.0f) << "the learning event is applied at once";

    set(paramFilterCutoff, 0.2f);
    render(buffer({{cc(21, 64), 0}}));
    EXPECT_EQ(params.midiLearnMap.get(21), cutoff);
    // Each parameter keeps one controller, so mapping controller 21 sets controller 20 back to 0.
    EXPECT_EQ(params.midiLearnMap.get(20), 0) << "re-learning moves the mapping";

    set(paramModulationWheel, 0.1f);
    render(buffer({{cc(30, 127), 0}}));
    EXPECT_EQ(params.midiLearnMap.get(30), 76);
    EXPECT_EQ(value(paramModulationWheel), 1.0f);

    set(paramModulation, 0.5f); // index 0 means "unmapped": learning it clears the controller
    render(buffer({{cc(30, 5), 0}}));
    EXPECT_EQ(params.midiLearnMap.get(30), 0);

    set(paramMidiLearn, 0.0f);
    render(buffer({{cc(21, 0), 0}}));
    // Value 0 on learned controller 21 drives the cutoff to 0.
    EXPECT_EQ(value(paramFilterCutoff), 0.0f) << "a learned controller moves its parameter";
    render(buffer({{cc(22, 100), 0}}));
    EXPECT_EQ(params.midiLearnMap.get(22), 0) << "nothing is learned while learning is off";

    // With MPE on only the master channel reaches learned controllers.
    set(paramMpeEnabled, 1.0f);
    render({});
    // One empty block is rendered first, after which the MPE processor must have left legacy mode.
    ASSERT_FALSE(core.getMpeProcessor().isLegacyMode());
    // Channel 2 is not the master channel, so the learned controller is ignored.
    render(buffer({{cc(21, 127, 2), 0}}));
    EXPECT_EQ(value(paramFilterCutoff), 0.0f);
    render(buffer({{cc(21, 127, 1), 0}}));
    EXPECT_EQ(value(paramFilterCutoff), 1.0f);
}

TEST_F(DispatchTest, MpeOnRoutesPitchBendThroughTheMasterBend)
{
    set(paramMpeEnabled, 1.0f);
    render({});
    render(buffer({{juce::MidiMessage::pitchWheel(5, 0), 0}}));
    EXPECT_FLOAT_EQ(value(paramPitchWheel), core.getMpeProcessor().getMasterBend())
        << "with MPE on pitch bend sets the wheel to the master bend, whatever its bytes";
    render(buffer({{on(60, 100, 3), 0}}));
    // The engine wheel follows as master bend × 2 − 1, the same rescaling as the plain wheel.
    EXPECT_FLOAT_EQ(helper().pitchWheel, core.getMpeProcessor().getMasterBend() * 2.0f - 1.0f);
}

// The program change reaches the message thread through the MIDI processor's timer: the audio thread
// posts no message. Disabled in the settings, it is ignored, and the events after it still act.
TEST_F(DispatchTest, ProgramChangeIsHandedToTheMessageThreadUnlessDisabled)
{
    core.getProperties().setMidiProgramChangeDisabled(true);
    auto events = render(buffer({{juce::MidiMessage::programChange(1, 3), 8}, {on(60), 8}}));
    // With program changes disabled, the note at the same sample still plays.
    EXPECT_EQ(events, (std::vector<Event>{{0x90, 60, 8}}));
    core.getMidiProcessorBase().timerCallback();
    EXPECT_FALSE(core.isUpdatePending());

    core.getProperties().setMidiProgramChangeDisabled(false);
    events = render(buffer({{juce::MidiMessage::programChange(1, 3), 8}, {on(62), 8}}));
    // Key 62 ends 60 in the default voice mode; the program change leaves the notes untouched.
    EXPECT_EQ(events, (std::vector<Event>{{0x80, 60, 8}, {0x90, 62, 8}}));
    EXPECT_FALSE(core.isUpdatePending()) << "nothing is posted from the audio thread";
    core.getMidiProcessorBase().timerCallback();
    EXPECT_TRUE(core.isUpdatePending());
    // Cancels the posted update so it does not run after the test.
    core.cancelPendingUpdate();
}

// Reset requests made while a player is off (start-up, "arpseqhold" off, panic) must not wait for
// it and then wipe the first keys held after it is switched on.
TEST_F(DispatchTest, ArpeggiatorSwitchedOnInAFreshInstanceKeepsPlayingTheHeldKeys)
{
    set(paramArpEnabled, 1.0f);
    int noteOns = 0;
    for (const auto& e : render(buffer({{on(60), 0}, {on(64), 0}})))
        noteOns += e.status == 0x90 ? 1 : 0;
    // 689 blocks of 64 plus the first block make 44160 samples, a little over a second. At least
    // seven sixteenths must sound, which fails if an early reset request wipes the held keys.
    for (int block = 0; block < 44100 / blockSize; ++block)
        for (const auto& e : render({}))
            noteOns += e.status == 0x90 ? 1 : 0;
    EXPECT_GE(noteOns, 7) << "sixteenth notes at 120 BPM for one second";
    EXPECT_EQ(autoSide().getArpeggiator().getKeys(), (std::vector<int>{64, 60}));
}
