/*
 * Checks how the manual voice controller assigns notes to voices, using EngineTest. The areas are:
 * the mono key list and its glide back to a held key, the poly stealing rules, resets from panic
 * and mode switches, note-offs while the arpeggiator plays, requests from other threads that the
 * audio thread carries out, step recording, LFO envelope restarts, and a concurrent stress run.
 * Keys go in through notes(), voices are read with voice(i), and takeNoteEvents returns the note
 * events sent since its last call.
 */
#include "EngineFixture.h"

#include "engine/Adsr.h"
#include "engine/Arpeggiator.h"
#include "engine/AutoVoiceController.h"
#include "engine/LfoHandler.h"
#include "engine/Sequencer.h"
#include "engine/SequencerStepController.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace enginetest;

namespace
{
// MIDI status bytes for note-on and note-off on channel 1, as they appear in NoteEvent::type.
constexpr int noteOn = 0x90;
constexpr int noteOff = 0x80;

class AllocationTest : public EngineTest
{
protected:
    // Presses on channel 1; full velocity appears as 127 in the note events.
    void press(int note, float velocity = 1.0f) { notes().setNoteOn(1, note, velocity); }
    void release(int note) { notes().setNoteOff(note); }

    // Lowest-index voice that holds the note with its gate open, or −1 if there is none. A
    // released voice that is still sounding does not count.
    int voicePlaying(int note)
    {
        for (int i = 0; i < ManualVoiceController::numVoices; ++i)
            if (voice(i).note == note && voice(i).gateOn)
                return i;
        return -1;
    }
};
} // namespace

TEST_F(AllocationTest, MonoPlaysTheNewestKeyAndGlidesBackToTheOneStillHeld)
{
    ASSERT_TRUE(notes().isMono());
    press(60);
    press(64);
    EXPECT_EQ(voice(0).note, 64);
    // Drops the events of the two presses, so that only the release's events are checked below.
    takeNoteEvents();

    release(64);
    EXPECT_EQ(voice(0).note, 60);
    EXPECT_TRUE(voice(0).gateOn);
    EXPECT_TRUE(voice(0).slide) << "the return to the held key glides";
    const auto events = takeNoteEvents();
    ASSERT_EQ(events.size(), 2u);
    // Releasing the newest key first sends its note-off, then the note-on of the key still held.
    EXPECT_EQ(events[0], (NoteEvent{noteOff, 64, 127}));
    EXPECT_EQ(events[1].type, noteOn);
    EXPECT_EQ(events[1].note, 60);

    release(60);
    EXPECT_FALSE(voice(0).gateOn);
    EXPECT_EQ(takeNoteEvents(), (std::vector<NoteEvent>{{noteOff, 60, 127}}));
    for (int i = 1; i < ManualVoiceController::numVoices; ++i)
        EXPECT_EQ(voice(i).ampEnvelope.state, Adsr::idle) << "mono mode uses voice 0 only";
}

// Each press counts on its own, so a key pressed twice needs two releases before the gate closes.
// Releasing a key that was never pressed changes nothing.
TEST_F(AllocationTest, MonoCountsAKeyPressedTwiceTwice)
{
    press(60);
    press(60);
    release(60);
    EXPECT_TRUE(voice(0).gateOn);
    EXPECT_EQ(voice(0).note, 60);
    release(60);
    EXPECT_FALSE(voice(0).gateOn);
    release(61); // never pressed
    EXPECT_FALSE(voice(0).gateOn);
}

TEST_F(AllocationTest, MonoKeyListStaysBounded)
{
    // 1000 presses cycle through keys 40, 41 and 42. The last press is 40 + 999 % 3 = 40.
    for (int i = 0; i < 1000; ++i)
        press(40 + i % 3);
    // The held-key list stops growing at maxHeldNotes, no matter how many presses come in.
    EXPECT_EQ(manual().heldNotes.size(), ManualVoiceController::maxHeldNotes);
    EXPECT_EQ(voice(0).note, 40 + 999 % 3) << "the newest key still sounds";
}

// Which voice a poly note-on takes. Keys are pressed (positive) and released (negative) in order;
// the last entry is the key whose voice is checked.
TEST_F(AllocationTest, PolyChoosesVoicesByTheStealingRules)
{
    struct Case
    {
        const char* name;
        std::vector<int> keys;
        int expectedVoice;
        std::vector<NoteEvent> lastEvents;
    };
    const std::vector<Case> cases{
        {"idle voices first, by index", {60, 61, 62}, 2, {{noteOn, 62, 127}}},
        {"seventh key steals the oldest held voice",
         {60, 61, 62, 63, 64, 65, 66},
         0,
         {{noteOff, 60, 127}, {noteOn, 66, 127}}},
        {"a released voice is stolen before held ones",
         {60, 61, 62, 63, 64, 65, -62, 66},
         2,
         {{noteOn, 66, 127}}},
        {"the oldest released voice goes first",
         {60, 61, 62, 63, 64, 65, -63, -61, 66},
         1,
         {{noteOn, 66, 127}}},
        {"eighth key steals the next oldest",
         {60, 61, 62, 63, 64, 65, 66, 67},
         1,
         {{noteOff, 61, 127}, {noteOn, 67, 127}}},
        {"a repeated key restarts its own voice, even released",
         {60, 61, 62, -61, 61},
         1,
         {{noteOn, 61, 127}}},
        {"a repeated held key restarts its own voice",
         {60, 61, 62, 60},
         0,
         {{noteOff, 60, 127}, {noteOn, 60, 127}}},
    };

    for (const auto& c : cases)
    {
        set(paramPolymode, 0.0f);
        // Switching to mono and back to poly, one sample each, resets the pool between cases.
        render(1); // the mode change resets the pool
        set(paramPolymode, 1.0f);
        render(1);
        // A second of silence lets every envelope fall idle, so earlier cases do not decide which
        // voice is stolen.
        render(44100); // let every voice fall idle
        takeNoteEvents();
        // With the age order cleared, "oldest" means the order of presses within this case only.
        manual().voiceOrder.clear();

        for (size_t i = 0; i < c.keys.size(); ++i)
        {
            // Events are taken just before the last key, so lastEvents holds only what that key
            // caused.
            if (i + 1 == c.keys.size())
                takeNoteEvents();
            if (c.keys[i] > 0)
                press(c.keys[i]);
            else
                release(-c.keys[i]);
        }
        EXPECT_EQ(voicePlaying(c.keys.back()), c.expectedVoice) << c.name;
        EXPECT_EQ(takeNoteEvents(), c.lastEvents) << c.name;
        // Voices from polyVoiceCount upward never open their gate in poly mode.
        for (int i = ManualVoiceController::polyVoiceCount; i < ManualVoiceController::numVoices; ++i)
            EXPECT_FALSE(voice(i).gateOn) << c.name << ": voice " << i << " is beyond the six poly voices";
    }
}

TEST_F(AllocationTest, PolyNoteOffReleasesEveryVoiceOfTheKey)
{
    set(paramPolymode, 1.0f);
    render(1);
    press(60);
    press(61);
    takeNoteEvents();
    release(60);
    // Releasing key 60 closes only the voice that plays 60; key 61's voice keeps sounding.
    EXPECT_FALSE(voice(0).gateOn);
    EXPECT_TRUE(voice(1).gateOn);
    EXPECT_EQ(takeNoteEvents(), (std::vector<NoteEvent>{{noteOff, 60, 127}}));
}

TEST_F(AllocationTest, PanicAndModeSwitchesResetThePool)
{
    set(paramPolymode, 1.0f);
    render(1);
    press(60);
    press(61);
    press(62);
    takeNoteEvents();

    set(paramPolymode, 0.0f); // poly to mono: voice 0 keeps its note
    // The mode change is only a request until the next rendered sample carries it out.
    EXPECT_TRUE(voice(1).gateOn) << "the reset waits for the next sample";
    render(1);
    EXPECT_TRUE(voice(0).gateOn);
    EXPECT_FALSE(voice(1).gateOn);
    EXPECT_FALSE(voice(2).gateOn);
    // Leaving poly keeps voice 0 and sends note-offs for the other two voices.
    EXPECT_EQ(takeNoteEvents(), (std::vector<NoteEvent>{{noteOff, 61, 127}, {noteOff, 62, 127}}));

    // "panic" set back to 0, as every preset load does, resets like a mode switch: the mono voice
    // keeps its note until its key is released.
    press(64);
    set(paramPanic, 0.0f);
    render(1);
    EXPECT_TRUE(voice(0).gateOn) << "a preset load ended the mono note";
    // Panic at 0 clears the held-key list but leaves the sounding mono note alone. The later
    // release of 64 then finds no key, so the note keeps sounding.
    EXPECT_TRUE(manual().heldNotes.empty());
    release(64);
    EXPECT_FALSE(voice(0).gateOn) << "the key's release no longer ends the note";

    // Pressed, it ends every note, the mono voice's too: a stuck note has no other way out.
    press(65);
    takeNoteEvents();
    set(paramPanic, 1.0f);
    render(1);
    EXPECT_FALSE(voice(0).gateOn) << "panic left the mono note sounding";
    EXPECT_TRUE(manual().heldNotes.empty());
    // Panic at 1 closes the mono gate and sends its note-off.
    EXPECT_EQ(takeNoteEvents(), (std::vector<NoteEvent>{{noteOff, 65, 127}}));

    set(paramPolymode, 1.0f);
    render(1);
    press(70);
    press(71);
    takeNoteEvents();
    set(paramPanic, 0.0f);
    render(1);
    EXPECT_FALSE(voice(0).gateOn);
    EXPECT_FALSE(voice(1).gateOn);
    EXPECT_EQ(takeNoteEvents(), (std::vector<NoteEvent>{{noteOff, 70, 127}, {noteOff, 71, 127}}));
}

TEST_F(AllocationTest, NoteOffReachesTheManualPoolWhileTheArpeggiatorPlays)
{
    press(60);
    set(paramArpEnabled, 1.0f);
    // With the arpeggiator on, new note-ons go to the automatic side, yet the release of a key
    // held before still reaches voice 0.
    EXPECT_FALSE(notes().manualSidePlays());
    release(60);
    EXPECT_FALSE(voice(0).gateOn);

    press(62);
    EXPECT_NE(voice(0).note, 62) << "note-ons go to the arpeggiator side";
}

// Switching MPE sends note-offs from the thread that switched it; they must not touch the voices
// there but be carried out by the audio thread on its next sample.
TEST_F(AllocationTest, NoteOffFromAnotherThreadIsCarriedOutOnTheNextSample)
{
    set(paramPolymode, 1.0f);
    render(1);
    press(60);
    press(64);

    std::thread other(
        [this]
        {
            for (int note = 0; note < 128; ++note)
                release(note);
        });
    // The thread is joined before the checks, so all 128 note-off requests have been posted.
    other.join();

    // Posted from another thread, the note-offs leave the gates as they were until render(1)
    // carries them out.
    EXPECT_TRUE(voice(0).gateOn);
    EXPECT_TRUE(voice(1).gateOn);
    render(1);
    EXPECT_FALSE(voice(0).gateOn);
    EXPECT_FALSE(voice(1).gateOn);
}

// Requests from another thread reach voices that have sounded for a while, long after the last
// note woke the engine: the sample after each request carries it out.
TEST_F(AllocationTest, RequestsFromAnotherThreadReachVoicesThatSoundLongAfterTheirNotes)
{
    struct Case
    {
        const char* name;
        void (*post)(SynthEngine&);
    };
    const Case cases[] = {
        {"note-offs",
         [](SynthEngine& e) { e.voiceController->setNoteOff(60), e.voiceController->setNoteOff(64); }},
        {"release of every note", [](SynthEngine& e) { e.voiceController->releaseAllNotes(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        set(paramPolymode, 1.0f);
        render(1);
        press(60);
        press(64);
        // 4800 samples let the voices sound well past their note-ons before the requests arrive.
        render(4800);
        ASSERT_TRUE(voice(0).gateOn);
        ASSERT_TRUE(voice(1).gateOn);

        std::thread other([this, &c] { c.post(engine); });
        other.join();
        EXPECT_TRUE(voice(0).gateOn) << "not before the audio thread's next sample";
        render(1);
        EXPECT_FALSE(voice(0).gateOn);
        EXPECT_FALSE(voice(1).gateOn);
        // A second of rendering lets the voices fall idle before the next case starts.
        render(48000);
    }

    // A reset of the arpeggiator and sequencer asked for while the manual side plays is carried
    // out there and then, not left for when that side plays again.
    press(60);
    render(4800);
    auto& autoSide = *engine.voiceController->autoController;
    std::thread other([&autoSide] { autoSide.requestReset(); });
    other.join();
    render(1);
    // One rendered sample clears both reset flags, even though the manual side is the one playing.
    EXPECT_FALSE(autoSide.getArpeggiator().resetRequested.load());
    EXPECT_FALSE(autoSide.getSequencer().resetRequested.load());
}

TEST_F(AllocationTest, RecordingWritesAStepPerKeyAndARestOnRequest)
{
    auto& steps = engine.voiceController->autoController->getStepController();
    set(paramSeqRecord, 1.0f);
    render(1);

    press(62, 0.5f);
    press(65, 0.25f); // two keys held: the step slides
    release(62);
    release(65);
    set(paramSeqPauseRecord, 1.0f);
    set(paramSeqPauseRecord, 0.0f);
    // Pause-record is set on and then off before one sample is rendered; this writes a rest as
    // step 2.
    render(1);
    press(60, 1.0f);

    // Offsets count from note 60, so key 62 is stored as 2. The velocity is stored as pressed,
    // here 0.5.
    EXPECT_EQ(steps.getStep(0).noteoffset.load(), 2);
    EXPECT_FLOAT_EQ(steps.getStep(0).velocity.load(), 0.5f);
    EXPECT_FALSE(steps.getStep(0).slide.load());
    EXPECT_EQ(steps.getStep(1).noteoffset.load(), 5);
    EXPECT_FLOAT_EQ(steps.getStep(1).velocity.load(), 0.25f);
    // Key 65 was pressed while 62 was still held, so step 1 slides and step 0 does not.
    EXPECT_TRUE(steps.getStep(1).slide.load());
    EXPECT_TRUE(steps.getStep(2).pause.load());
    EXPECT_FLOAT_EQ(steps.getStep(2).velocity.load(), 1.0f);
    EXPECT_EQ(steps.getStep(3).noteoffset.load(), 0);
    EXPECT_FALSE(steps.getStep(3).pause.load());
    EXPECT_TRUE(voice(0).gateOn) << "recording plays the manual voices";
}

TEST_F(AllocationTest, LfoEnvelopeModeRestartsTheVoiceOnEveryRisingCycle)
{
    set(paramAdsrMode, 0.0f);
    set(paramLfoRate, 0.6f);
    const double hz = engine.lfoHandler->getRateHz();
    ASSERT_GT(hz, 1.0);
    press(60);
    render(1);
    takeNoteEvents();

    bool sawGateClosed = false;
    // One second of single samples, so the number of restarts should come close to the LFO rate in
    // Hz.
    for (int i = 0; i < 44100; ++i)
    {
        render(1);
        sawGateClosed = sawGateClosed || voice(0).lfoGateClosed;
    }
    int restarts = 0;
    for (const auto& e : takeNoteEvents())
        restarts += e.type == noteOn ? 1 : 0;
    // The 1.5 tolerance allows for partial cycles at the start and end of the second.
    EXPECT_NEAR(restarts, hz, 1.5) << "one restart per LFO cycle";
    EXPECT_TRUE(sawGateClosed);
}

// Parameter changes from another thread while the audio thread plays: mode switches, panic, the
// arpeggiator's order and hold, recording and MPE-style note-offs all reach the voices and key lists
// only through requests. Meant to be run under ThreadSanitizer as well.
TEST_F(AllocationTest, ListenerThreadChangesWhileTheAudioThreadPlays)
{
    std::atomic<bool> playing{true};
    std::thread listener(
        [this, &playing]
        {
            int round = 0;
            while (playing.load())
            {
                // Alternate rounds flip every switch together, so that each mode change meets the
                // opposite state.
                const float on = (round % 2) == 0 ? 1.0f : 0.0f;
                engine.parameterChanged(paramPolymode, on);
                engine.parameterChanged(paramArpEnabled, 1.0f - on);
                engine.parameterChanged(paramSeqEnabled, on);
                engine.parameterChanged(paramArpMode, (float)(round % 7));
                engine.parameterChanged(paramArpSeqHold, on);
                engine.parameterChanged(paramPanic, on);
                engine.parameterChanged(paramSeqRecord, on);
                engine.parameterChanged(paramSeqPauseRecord, on);
                engine.parameterChanged(paramArpSeqTempo, (float)(round % 11) / 10.0f);
                notes().setNoteOff(48 + round % 24);
                ++round;
                std::this_thread::yield();
            }
        });

    for (int i = 0; i < 20000; ++i)
    {
        // A press every 50 samples cycles through 24 keys. Each release, 25 samples after a press,
        // targets the key twelve places ahead in that cycle.
        if (i % 50 == 0)
            press(48 + (i / 50) % 24, 0.8f);
        if (i % 50 == 25)
            release(48 + (i / 50 + 12) % 24);
        float left = 0.0f, right = 0.0f;
        engine.process(&left, &right);
        ASSERT_TRUE(std::isfinite(left)) << i;
        // This loop calls process directly instead of render, so the MIDI output is emptied by
        // hand to keep it from growing.
        midiOut.samplePosition = 0;
        midiOut.buffer.clear();
    }
    playing = false;
    listener.join();

    // Releases every key and turns the arpeggiator, sequencer and recording off. Panic at 1 plus
    // two rendered samples then carries out every pending request before the checks.
    for (int note = 0; note < 128; ++note)
        release(note);
    engine.parameterChanged(paramArpEnabled, 0.0f);
    engine.parameterChanged(paramSeqEnabled, 0.0f);
    engine.parameterChanged(paramSeqRecord, 0.0f);
    engine.parameterChanged(paramPanic, 1.0f);
    render(2);
    EXPECT_TRUE(manual().heldNotes.empty());
    // Only voice 0 may still sound afterwards; voices 1 and up must have closed their gates.
    for (int i = 1; i < ManualVoiceController::numVoices; ++i)
        EXPECT_FALSE(voice(i).gateOn) << "voice " << i;
}
