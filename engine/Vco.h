#pragma once

#include "engine/BlepSawOscillator.h"
#include "engine/NoiseGenerator.h"
#include "engine/OscPulse.h"
#include "engine/ParamSmoother.h"

class ParamHelper;

// The oscillator section of one voice: a band-limited pulse with pulse-width modulation, a
// band-limited saw sharing its phase, a sub-oscillator one or two octaves down and a noise source,
// mixed into one sample. The four outputs of the current sample stay readable afterwards because
// the filter's FM takes one of them. A small random pitch jitter moves once per cycle.
class Vco
{
public:
    Vco(float sampleRate, ParamHelper& params);

    void setSampleRate(float newSampleRate);

    // Adds one mixed sample to *out. pitch: semitones (69 = 440 Hz); envelope: the filter
    // envelope, which drives the width in "Envelope" PWM mode.
    void process(float* out, float pitch, float envelope) noexcept;

    // 440 Hz x 2^((pitch - 69) / 12) through the fast 2^x, exactly as the oscillators use it.
    static float pitchToFrequency(float pitch) noexcept;

    // The pulse width before the oscillator's own high-frequency scaling.
    static float pulseWidth(float pwmAmount, int pwmMode, float lfoTriangle, float envelope) noexcept;

    ParamHelper& params;
    ParamSmoother jitterSmoother{3.0f, 44100.0f};
    OscPulse pulse;
    BlepSawOscillator saw;
    OscPulse subA;
    OscPulse subB;
    NoiseGenerator noise;
    float sampleRate = 44100.0f;
    float phaseMain = 0.0f;
    float phaseMinus1 = 0.0f;
    float phaseMinus2 = 0.0f;
    float frequency = 0.0f;
    float inverseSampleRate = 1.0f / 44100.0f;
    float pulseOut = 0.0f;
    float sawOut = 0.0f;
    float subOut = 0.0f;
    float noiseOut = 0.0f;

    // The values of "suboscmode", in the order of its choices.
    enum SubOscMode
    {
        subMinus2OctavesThreeLevel = 0, // "-2 Oct/50%PW"
        subMinus2Octaves = 1,           // "-2 Octave"
        subMinus1Octave = 2,            // "-1 Octave"
    };
    enum PwmMode
    {
        pwmEnvelope = 0,
        pwmManual = 1,
        pwmLfo = 2,
    };
};
