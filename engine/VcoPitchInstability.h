#pragma once

// The slow analogue-style pitch wobble shared by every oscillator of the engine: three sines at
// about 78.5, 382 and 183 Hz, each gently phase-modulated by the one before, summing to at most
// about 0.003 semitone. Stepped once per engine sample before the voices read instabilityValue.
class VcoPitchInstability
{
public:
    explicit VcoPitchInstability(float sampleRate = 44100.0f) { setSampleRate(sampleRate); }

    void setSampleRate(float newSampleRate);

    // Advances one sample and refreshes instabilityValue.
    void process() noexcept;

    float phase1 = 0.0f;
    float phase2 = 0.0f;
    float phase3 = 0.0f;
    float sampleRate = 44100.0f;
    float rate = 0.0f;
    float twoPi = 6.2831855f;
    float instabilityValue = 0.0f; // semitones
};
