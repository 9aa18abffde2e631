#pragma once

#include "engine/SequencerStep.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>

class RateText;

// The clock of the arpeggiator and the sequencer. It runs free (1 to 25 steps per second),
// follows the tempo in one of twelve note divisions, follows the host position, or is stepped
// from outside (MIDI clock, notes on channel 16). It also delays odd steps (shuffle) and times
// the length note-off of the playing step.
//
// Threads: the per-sample tick, the host-position follow and the MIDI clock handling run on the
// audio thread. setRate() may run on any thread (parameter listeners): everything it writes is
// atomic. The rate text is never stored as a string: readers format it from the published
// numbers with getRateText() (not on the audio thread).
class ArpSeqClock
{
public:
    static constexpr int numDivisions = 12;

    explicit ArpSeqClock(float sampleRate);

    //==============================================================================
    // Any thread.

    // The rate from the normalised "arpseqtempo" value: one of the twelve divisions of the
    // tempo when synced, else 1 + 24 (20^v - 1) / 19 steps per second.
    void setRate(float value, bool synced, float tempoBpm) noexcept;

    // Speed factor (steps per sixteenth note) and text of a division index; outside 0..11 the
    // factor is 1 and the text "Invalid".
    static float speedFactorForDivision(int division) noexcept;
    static const char* divisionText(int division) noexcept;
    // Division index of a normalised rate value: floor(11 v + 0.5).
    static int divisionForValue(float value) noexcept;
    // Free rate in steps per second of a normalised value.
    static float freeRateForValue(float value) noexcept;

    // The rate text for display: "1/16", ... when synced, else the free rate with two decimals.
    juce::String getRateText() const;
    static juce::String formatRateText(bool synced, int division, float stepsPerSecond);
    // Publishes the current rate into a parameter's rate text (lock-free, allocation-free).
    void publishRateText(RateText& target) const noexcept;

    //==============================================================================
    // Audio thread.

    // Applies a new engine rate; the caller then re-applies the rate (setRate) so the increment
    // follows.
    void setSampleRate(float newRate) noexcept;

    // Decides whether a step fires on this sample. shuffleDelaySteps is the delay of the step
    // that is due (0 for even steps).
    bool tick(float shuffleDelaySteps) noexcept;

    // True once per step when the playing step's length has run out and its note is to be
    // released (lengths of 0.95 and more hold the note to the next step; envelope-slide steps
    // are never released by length).
    bool lengthReleaseDue(const SequencerStep& playingStep) noexcept;

    // The first key of a phrase: without host sync the first step fires on the next sample; in
    // host sync the phase stays on the host grid and, when more than half of the step has
    // passed, the coming boundary fires nothing (the key already played at once).
    void restart() noexcept;

    // One block's host position in host-sync mode: the tempo follows the host; while the host
    // plays with a valid time signature the phase is put on the ppq grid and a boundary crossed
    // between blocks is reported as phaseWrapped. While the transport stops the clock runs on
    // freely with its last increment.
    void followHostPosition(float bpm, double ppqPosition, bool isPlaying, bool timeSignatureValid) noexcept;

    // MIDI clock: a start or continue restarts the count; every n-th clock (n = trunc(6 / speed
    // factor)) requests a step.
    void midiStart() noexcept { midiClockTicks = 0; }
    void midiClockTick() noexcept;
    // A step request from outside (MIDI clock or a channel-16 note).
    void triggerStep() noexcept { stepTriggered = true; }

    //==============================================================================
    // Fields (names as the rest of the engine knows them).

    // Position inside the current step, 0..1; starts at 1 so that the first step fires at once.
    // Accumulated in double precision: a float accumulator drifts by several samples per second
    // at the slow rates.
    double phase = 1.0;
    // Phase advance per sample.
    std::atomic<float> increment;
    std::atomic<float> sampleRate;
    // Steps per sixteenth note of the chosen division; read by the MIDI clock divider and the
    // MIDI export.
    std::atomic<float> speedFactor{1.0f};
    // Tempo in BPM used for the synced rates.
    std::atomic<float> tempo{120.0f};
    const float stepsPerQuarter = 4.0f;
    // "mainsyncmode" is MIDI clock or channel-16 notes; written by the parameter listener.
    std::atomic<bool> externalStepMode{false};
    // An external step request; set by the MIDI dispatch, consumed by tick().
    bool stepTriggered = false;
    // The host position entered a new step; set by followHostPosition(), consumed by tick().
    bool phaseWrapped = false;
    // The rate is one of the twelve divisions.
    std::atomic<bool> tempoSynced{false};
    // Host sync was the sync mode at the last note-on.
    bool hostSyncMode = false;
    // The next phase wrap fires no step.
    bool skipNextWrap = false;
    // MIDI clock counter.
    int midiClockTicks = 0;
    // The current step's note has had its length note-off (or must not get one).
    bool noteOffDone = false;
    // A step is due and waits for its shuffle delay.
    bool shuffleDelayPending = false;
    // Time waited for the shuffle delay, in steps.
    double shuffleDelayElapsed = 0.0;
    // Time since the current step fired, in steps.
    double stepTime = 0.0;

    // Published rate, from which readers format the rate text: the division index while
    // synced, else -1 and the free rate in steps per second.
    std::atomic<int> rateDivision{-1};
    std::atomic<float> freeRate{13.0f};
};

// Both run every sample, in the engine's loop.
inline bool ArpSeqClock::tick(float shuffleDelaySteps) noexcept
{
    if (phaseWrapped)
    {
        phaseWrapped = false;
        noteOffDone = false;
        shuffleDelayPending = true;
        shuffleDelayElapsed = 0.0;
        return false;
    }

    if (externalStepMode.load(std::memory_order_relaxed) && tempoSynced.load(std::memory_order_relaxed))
    {
        if (!stepTriggered)
            return false;
        // An externally stepped note sounds until the next step.
        stepTriggered = false;
        noteOffDone = true;
        return true;
    }

    const double inc = increment.load(std::memory_order_relaxed);
    phase += inc;
    stepTime += inc;
    if (phase >= 1.0)
    {
        phase -= 1.0;
        // A runaway phase (an absurd host tempo) must not stay above 1 for many samples.
        if (phase >= 1.0)
            phase = std::isfinite(phase) ? phase - std::floor(phase) : 0.0;
        if (skipNextWrap && hostSyncMode)
        {
            skipNextWrap = false;
            return false;
        }
        shuffleDelayPending = true;
        shuffleDelayElapsed = 0.0;
    }
    else if (!shuffleDelayPending)
    {
        return false;
    }

    shuffleDelayElapsed += inc;
    if (shuffleDelayElapsed >= (double)shuffleDelaySteps)
    {
        noteOffDone = false;
        shuffleDelayPending = false;
        shuffleDelayElapsed = 0.0;
        stepTime = 0.0;
        return true;
    }
    return false;
}

inline bool ArpSeqClock::lengthReleaseDue(const SequencerStep& playingStep) noexcept
{
    if (playingStep.slideadsr.load(std::memory_order_relaxed) || noteOffDone)
        return false;
    const float length = playingStep.length.load(std::memory_order_relaxed);
    if (!((double)length < stepTime))
        return false;
    noteOffDone = true;
    return length < 0.95f;
}
