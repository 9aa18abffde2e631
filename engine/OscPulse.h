#pragma once

#include "engine/BlepTable.h"

#include <cmath>

// A band-limited pulse driven by a phase that its owner advances: -0.5 for the first part of each
// cycle (up to the width point), +0.5 after it. Each edge adds a band-limited step correction to
// the samples that follow it. The sub-oscillators are made of the same object.
class OscPulse
{
public:
    OscPulse() : blep(BlepTable::get()) {}

    void setSampleRate(float newSampleRate)
    {
        sampleRate = newSampleRate;
        inverseSampleRate = 1.0f / newSampleRate;
    }

    // phase: 0..1 plus at most one increment (the owner wraps it after this call); freq in Hz.
    float getNextSampleWithPhase(float newPhase, float freq, float width) noexcept
    {
        return getNextSampleWithPhase(newPhase, freq, width,
                                      2.0 * static_cast<double>(freq) / static_cast<double>(sampleRate));
    }

    // The same with 2 freq / rate given: an owner running pulses at a frequency and at its
    // power-of-two fractions divides once and scales the quotient, which is exact.
    float getNextSampleWithPhase(float newPhase, float freq, float width,
                                 double twiceFrequencyOverRate) noexcept
    {
        return getNextSampleWithPhase(
            newPhase, freq, [width] { return width; }, twiceFrequencyOverRate);
    }

    // The same with the width asked of widthOf() only while it matters (before the falling edge),
    // for an owner whose width takes some work to find.
    template <typename WidthOf>
    float getNextSampleWithPhase(float newPhase, float freq, WidthOf&& widthOf,
                                 double twiceFrequencyOverRate) noexcept
    {
        float phase = newPhase;
        if (phase >= 1.0f)
        {
            phase -= 1.0f;
            level = 1.0f;
            addCorrection(phase * sampleRate * static_cast<float>(oversampling) / freq);
        }

        // The falling edge comes once per cycle: once it is past, the width is not needed until
        // the wrap.
        if (level == 1.0f)
        {
            // Near the Nyquist frequency both edges would fall into one sample; pulling the width
            // toward 0.5 keeps them apart.
            const float widthScale = static_cast<float>(1.0 - twiceFrequencyOverRate);
            const float effectiveWidth = widthOf() * widthScale + 0.5f * (1.0f - widthScale);
            if (phase >= effectiveWidth)
            {
                level = -1.0f;
                const float sinceEdge = (phase - effectiveWidth) * sampleRate / freq;
                const float sinceCrossing = sinceEdge < 1.0f ? sinceEdge : 1.0f;
                addCorrection(sinceCrossing * static_cast<float>(oversampling));
            }
        }

        residuals[readPosition] = 0.0f;
        readPosition = (readPosition + 1) & (blepLength - 1);
        return static_cast<float>(residuals[readPosition] - 0.5f * level);
    }

    static constexpr int oversampling = BlepTable::oversampling;
    static constexpr int blepLength = BlepTable::blepLength;
    static constexpr int tableSize = BlepTable::tableSize;

    const BlepTable& blep;
    float sampleRate = 44100.0f;
    float inverseSampleRate = 1.0f / 44100.0f;
    float residuals[blepLength] = {};
    int readPosition = 0;
    float level = 1.0f;

private:
    // Adds level x (1 - step) for the coming samples; `position` is the time since the edge in
    // table points. The slot at the read position is cleared before it is read again, so the
    // first row (j = 0) would never be heard and is not added.
    void addCorrection(float position) noexcept
    {
        // A frequency far below audibility gives an enormous position: no row is in the table then.
        if (!(position < static_cast<float>(tableSize)))
            return;
        const int start = static_cast<int>(position);
        const double frac = static_cast<double>(position - static_cast<float>(start));
        const double scale = static_cast<double>(level);
        for (int j = 1; j < blepLength; ++j)
        {
            const int i = start + oversampling * j;
            if (i + 1 >= tableSize)
                break;
            const auto& p = blep.points[static_cast<std::size_t>(i)];
            auto& slot = residuals[(readPosition + j) & (blepLength - 1)];
            slot += static_cast<float>(
                scale * (static_cast<double>(p.oneMinus) + static_cast<double>(p.fall) * frac));
        }
    }
};
