#pragma once

struct MpeSettings;

// One note's MPE expression: the targets that the MPE processor writes when the controller moves, and
// the smoothed values that the voice playing the key steps once per sample. Everything here belongs
// to the audio thread: the processor writes the targets inside the MIDI dispatch, the voice steps the
// values while it renders. A default-constructed record is neutral (no pressure, no timbre, no bend)
// and stays so when stepped, so a voice can always point at a record, never at null.
//
// Voice usage, per sample:   state->step();
//                            state->getPressure(), getTimbre(), getNoteBend(), getMasterPitchbend()
class MpeNoteState
{
public:
    MpeNoteState() = default;
    explicit MpeNoteState(const MpeSettings* owningSettings) noexcept : settings(owningSettings) {}

    //==============================================================================
    // Per-sample stepping (the voice, audio thread). Constant time, no branches beyond the
    // rise/fall choice; nothing is allocated.
    void step() noexcept
    {
        timbre = smooth(timbre, timbreTarget, timbreRiseStep, timbreFallCoefficient);
        pressure = smooth(pressure, pressureTarget, pressureRiseStep, pressureFallCoefficient);
        noteBend = (noteBend * noteBendCoefficient + noteBendTarget) * noteBendInverse;
    }

    // Smoothed pressure, 0..1 after the pressure curve.
    float getPressure() const noexcept { return pressure; }
    // Smoothed timbre, -1..1 (bipolar) or 0..1.
    float getTimbre() const noexcept { return timbre; }
    // Smoothed per-note bend in semitones.
    float getNoteBend() const noexcept { return noteBend; }
    // The zone's master bend at this note, -1..1 (scaled by the voice's bend range).
    float getMasterPitchbend() const noexcept { return masterPitchbend; }

    //==============================================================================
    // Set-up and targets (the MPE processor).

    // Rate set-up: rise steps, fall coefficients and the bend smoother for rate r; the smoothed bend
    // restarts at 0. A rate of 0 (or less) makes every change immediate.
    void setSampleRate(float rate) noexcept;

    // Starts a note: rise and fall times in milliseconds, every value and target back to 0, and
    // `initialising` set so that the first targets are taken over at once.
    void beginNote(float riseTimeMs, float fallTimeMs) noexcept;
    void endInitialisation() noexcept { initialising = false; }

    // The key was released: every target returns to 0 (the values follow as the voice fades).
    void release() noexcept;

    // Targets; while initialising they also set the smoothed value. Non-finite values count as 0
    // and every value is limited to its range (pressure 0..1, timbre -1..1, bend +-maxNoteBend,
    // master bend -1..1).
    void setPressureTarget(float value) noexcept;
    void setTimbreTarget(float value) noexcept;
    void setNoteBendTarget(float semitones) noexcept;
    void setMasterPitchbend(float value) noexcept;

    static constexpr float maxNoteBend = 96.0f;

    //==============================================================================
    // Fields, in their documented order; read them for inspection, change them through the
    // operations above.
    const MpeSettings* settings = nullptr;

    float timbreSampleRate = 44100.0f;
    float timbreRiseTime = 10.0f;  // ms
    float timbreFallTime = 100.0f; // ms
    float timbreRiseStep = 0.0f;
    float timbreFallCoefficient = 0.0f;
    float timbre = 0.0f;

    float pressureSampleRate = 44100.0f;
    float pressureRiseTime = 10.0f;
    float pressureFallTime = 100.0f;
    float pressureRiseStep = 0.0f;
    float pressureFallCoefficient = 0.0f;
    float pressure = 0.0f;

    float noteBendTime = 200.0f; // one-pole time in samples at 44100 Hz
    float noteBendCoefficient = 0.0f;
    float noteBendInverse = 1.0f;
    float noteBendSampleRate = 44100.0f;
    float noteBend = 0.0f;

    float pressureTarget = 0.0f;
    float timbreTarget = 0.0f;
    float masterPitchbend = 0.0f;
    float noteBendTarget = 0.0f;

    bool initialising = false;

private:
    // Linear rise by `riseStep` (stopping at the target), exponential fall toward the target.
    static float smooth(float value, float target, float riseStep, float fallCoefficient) noexcept
    {
        if (value < target)
            return value + riseStep < target ? value + riseStep : target;
        if (value > target)
            return target + (value - target) * fallCoefficient;
        return value;
    }

    static void computeRiseFall(float riseTimeMs, float fallTimeMs, float rate, float& riseStep,
                                float& fallCoefficient) noexcept;
};
