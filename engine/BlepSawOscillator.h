#pragma once

#include "engine/BlepTable.h"

// A band-limited rising saw from -0.5 to +0.5 driven by the main oscillator's phase. The fall at
// each wrap is spread over the following samples by the band-limited step correction.
class BlepSawOscillator
{
public:
    BlepSawOscillator() : blep(BlepTable::get()) {}

    void setSampleRate(float newSampleRate)
    {
        sampleRate = newSampleRate;
        inverseSampleRate = 1.0f / newSampleRate;
    }

    // Returns the residual of this sample; phase is left wrapped into 0..1.
    float advance(float newPhase, float freq) noexcept
    {
        phase = newPhase;
        if (phase >= 1.0f)
        {
            phase -= 1.0f;
            const float position = phase * sampleRate * static_cast<float>(oversampling) / freq;
            if (position < static_cast<float>(tableSize))
            {
                const int start = static_cast<int>(position);
                const float frac = position - static_cast<float>(start);
                // Row j = 0 lands in the slot that is cleared below before anyone reads it.
                for (int j = 1; j < blepLength; ++j)
                {
                    const int i = start + oversampling * j;
                    if (i + 1 >= tableSize)
                        break;
                    const auto& p = blep.points[static_cast<std::size_t>(i)];
                    residuals[(readPosition + j) & (blepLength - 1)] += p.oneMinus + p.fall * frac;
                }
            }
        }
        residuals[readPosition] = 0.0f;
        readPosition = (readPosition + 1) & (blepLength - 1);
        return residuals[readPosition];
    }

    static constexpr int oversampling = BlepTable::oversampling;
    static constexpr int blepLength = BlepTable::blepLength;
    static constexpr int tableSize = BlepTable::tableSize;

    const BlepTable& blep;
    float sampleRate = 44100.0f;
    float inverseSampleRate = 1.0f / 44100.0f;
    float residuals[blepLength] = {};
    int readPosition = 0;
    float phase = 0.0f;
};
