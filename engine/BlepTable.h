#pragma once

#include <array>
#include <cstddef>

// One band-limited step from 0 to 1 spread over blepLength samples, sampled at `oversampling`
// points per sample. The oscillators add (1 - step) after each discontinuity of their naive
// waveform, which replaces the hard edge by a band-limited one delayed by about eight samples.
class BlepTable
{
public:
    static constexpr int oversampling = 128;
    static constexpr int blepLength = 16;
    static constexpr int tableSize = oversampling * blepLength; // last readable index is tableSize - 1
    static constexpr int numValues = tableSize + 1;

    // One table entry as the correction loop reads it: 1 - step and the fall to the next entry,
    // so the linear interpolation 1 - (step[i] + (step[i+1] - step[i]) f) is one multiply-add.
    struct Point
    {
        float oneMinus; // 1 - step[i]
        float fall;     // step[i] - step[i + 1]
    };

    // The shared table, built on first use (construct an oscillator off the audio thread first).
    static const BlepTable& get();

    std::array<float, numValues> step{};
    std::array<Point, tableSize> points{};

private:
    BlepTable();
};
