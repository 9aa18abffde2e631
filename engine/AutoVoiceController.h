#pragma once

#include <atomic>
#include <memory>

class ParamHelper;
class LfoHandler;
class ArpSeqClock;
class Arpeggiator;
class Sequencer;
class SequencerStepController;
struct SequencerStep;
struct MidiOutputProcessor;

// The arpeggiator and sequencer side of the note routing: the held keys are played by the
// arpeggiator and the sequencer, each on a voice of its own, both advanced by one clock and
// both reading one store of up to 96 steps.
//
// Threads. The note input, the per-sample processing and the MIDI-driven calls run on the audio
// thread. The parameter listener runs on any thread and must only use the "any thread"
// functions below: they publish a request that the audio thread carries out at its next sample
// (processRequests), so key lists and orders are only ever touched by the audio thread.
class AutoVoiceController
{
public:
    AutoVoiceController(ParamHelper* paramHelper, LfoHandler* lfoHandler, float sampleRate,
                        MidiOutputProcessor& midiOut);
    ~AutoVoiceController();

    //==============================================================================
    // Audio thread.

    // Carries out the requests made from other threads and releases the note of a player that
    // stopped playing. Cheap when there is nothing to do; the engine calls it once per sample
    // whichever side plays (process() calls it too).
    void processRequests() noexcept;

    // Note input routed to this side (velocity comes from the steps).
    void setNoteOn(int note, float velocity) noexcept;
    // Note-offs reach this side whatever the routing.
    void setNoteOff(int note) noexcept;

    // One sample of the clock, the sequencer and the arpeggiator; the voices add into left and
    // right.
    void process(float* left, float* right) noexcept;

    // Whether this side waits for keys: no request or reset waits, neither player that is on
    // holds a key, and no voice of theirs sounds or is gated. A sample of process() would then
    // add nothing and change nothing but the clock, so a resting engine calls only
    // processAtRest() until something wakes it.
    bool isAtRest() const noexcept;
    // The clock's part of a sample, all that process() would change while the side is at rest.
    void processAtRest() noexcept;

    // Hold of both players from the sustain pedal (hold = pedal or "arpseqhold"): a change to
    // off rebuilds the arpeggio from the keys now held; every hold-off requests resets.
    void setHold(bool hold) noexcept;

    // Step recording (manual side, while "seqrecord" is on): the record position advances as a
    // played step does and the step now current takes the key (offset from 60), the velocity
    // and the slide flag.
    void recordStep(int key, float velocity, bool slide) noexcept;

    void setSampleRate(float sampleRate);

    // Moves the step position on by one, wrapping at the number of steps in use.
    void advanceStep() noexcept;

    //==============================================================================
    // Any thread.

    // "arpseqtempo" (normalised), with "arpseqsyncenabled" and the tempo from the parameter
    // block; also stores the value as the block's arpSeqTempo.
    void setArpRate(float value) noexcept;
    // "arpseqhold".
    void requestHold(bool hold) noexcept;
    // The same without the players' reset that a hold-off asks for (the caller routes it).
    void postHold(bool hold) noexcept;
    // "arpmode": the order is rebuilt, re-ordering the held set while hold is on.
    void requestArpMode(int mode) noexcept;
    // Resets of both players ("panic", all-notes-off, all-sound-off).
    void requestReset() noexcept;
    // "seqrecord" switched on: the step position returns to the first step and both players
    // reset.
    void requestRecordStart() noexcept;
    // The same without the players' reset (the caller routes it).
    void postRecordStart() noexcept;
    // "seqpauserecord" pressed while recording: a rest at the record position, then the
    // position moves on.
    void requestRecordRest() noexcept;

    //==============================================================================
    ArpSeqClock& getClock() noexcept { return *clock; }
    Arpeggiator& getArpeggiator() noexcept { return *arpeggiator; }
    Sequencer& getSequencer() noexcept { return *stepSequencer; }
    SequencerStepController& getStepController() noexcept { return *stepController; }
    int getStepIndex() const noexcept { return stepIndex; }

    // Index of the step that plays next.
    int stepIndex = 0;
    std::unique_ptr<ArpSeqClock> clock;
    std::unique_ptr<Arpeggiator> arpeggiator;
    std::unique_ptr<Sequencer> stepSequencer;
    std::unique_ptr<SequencerStepController> stepController;
    ParamHelper* paramHelper;
    LfoHandler* lfoHandler;
    // The step at stepIndex, and the step that plays now (its length and envelope-slide flag
    // govern the note-off).
    SequencerStep* nextStep;
    SequencerStep* playingStep;

private:
    enum RequestFlags : unsigned
    {
        requestHoldFlag = 1u << 0,
        requestModeFlag = 1u << 1,
        requestRecordStartFlag = 1u << 2,
        requestRecordRestFlag = 1u << 3,
    };

    struct ClockTick
    {
        bool stepFires;
        bool lengthRelease;
    };
    ClockTick tickClock() noexcept;

    void postRequest(unsigned flags) noexcept;
    void releaseSilencedVoices() noexcept;
    void restartSteps() noexcept;
    void restartLfo() noexcept;

    std::atomic<unsigned> pendingRequests{0};
    std::atomic<bool> pendingHold{false};
    std::atomic<int> pendingMode{0};
    std::atomic<int> pendingRests{0};
};
