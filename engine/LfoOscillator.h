#pragma once

#include "engine/NoiseGenerator.h"

#include <array>
#include <atomic>
#include <cstdint>

// The LFO's oscillator: three 257-entry tables (sine, triangle, square) read over a cycle of
// 255 table positions with linear interpolation, a sample-and-hold random value drawn once per
// cycle, and smoothed noise. Audio thread, apart from the increment, which setRate() may write
// from any thread.
class LfoOscillator
{
public:
    static constexpr int tableSize = 257;
    static constexpr double cycleLength = 255.0;

    enum Waveform
    {
        triangleWave = 0,
        rectangleWave = 1,
        randomWave = 2,
        noiseWave = 3
    };

    explicit LfoOscillator(double sampleRate);
    ~LfoOscillator();

    // Replaces the rate (not positive: 44100); the caller recomputes the increment.
    void setSampleRate(double newRate) noexcept;
    double getSampleRate() const noexcept { return sampleRate.load(); }

    // One sample; returns the value of the given waveform (before inversion).
    double step(int waveform) noexcept
    {
        advance(waveform);
        return evaluate(waveform);
    }
    // The two halves of a sample: advance() moves the phase and every state a later sample
    // depends on (the random value, the noise); evaluate() works out this sample's outputs from
    // them. While nothing reads the outputs, advancing alone keeps the oscillator where stepping
    // would have it; evaluate() with the same waveform then gives the outputs of the last sample.
    void advance(int waveform) noexcept;
    double evaluate(int waveform) noexcept;

    // Phase 0 and a fresh random value (note-on retrigger).
    void retrigger() noexcept;

    // A draw of the oscillator's own generator, 0 .. 2^31 - 1 (the range of the C library's
    // rand() here), so the audio thread never touches the shared C library state.
    std::int32_t nextRandom() noexcept;
    // A random value -1 .. 1 from one draw.
    float drawRandomValue() noexcept;

    const std::array<float, tableSize>& getSineTable() const noexcept { return sineTable; }
    const std::array<float, tableSize>& getTriangleTable() const noexcept { return triangleTable; }
    const std::array<float, tableSize>& getSquareTable() const noexcept { return squareTable; }

    // Phase in table positions, 0..255.
    double phase = 0.0;
    // Current waveform value before inversion.
    double value = 0.0;
    double triangleValue = 0.0;
    double sineValue = 0.0;
    // The phase wrapped on this sample.
    bool wrapped = false;
    // Table positions per sample.
    std::atomic<double> increment;
    // Held value of the "Random" waveform.
    double randomValue = 0.0;
    // The last sample's table position (worked out by evaluate()).
    int index = 0;
    double fraction = 0.0;
    // The phase the last sample was read at.
    double samplePhase = 0.0;

private:
    std::atomic<double> sampleRate;
    NoiseGenerator noise;
    std::uint64_t randomState = 0x853c49e6748fea9bull;
    std::array<float, tableSize> sineTable{};
    std::array<float, tableSize> triangleTable{};
    std::array<float, tableSize> squareTable{};
};
