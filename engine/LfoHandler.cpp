/*
 * Turns the parameter block's rate settings into the oscillator's per-sample increment and feeds
 * the oscillator's outputs back into the block. setRate() takes either a free rate from a
 * normalised value or a note value from the synced table times the tempo. It stores the Hz and the
 * table index as atomics, which getRateText() and publishRateText() read on other threads. On the
 * audio thread, step() or advance() move the oscillator, and publishOutputs() writes the value,
 * triangle and sine that the next sample reads.
 */
#include "engine/LfoHandler.h"

#include "engine/ParamHelper.h"
#include "processor/api/RateText.h"

#include <cmath>

namespace
{
// One row of the synced table: the text shown for the note value and its Hz per BPM.
struct SyncedRate
{
    const char* text;
    double factor;
};

// Hz per BPM of each note value: 1 / (60 x beats per cycle). The dotted values are kept as
// stored, a little below the exact fractions.
constexpr SyncedRate syncedRates[LfoHandler::numSyncedRates] = {
    {"16/1", 0.00026041666666666666},
    {"15/1", 0.0002777777777777778},
    {"14/1", 0.0002976190476190476},
    {"13/1", 0.0003205128205128205},
    {"12/1", 0.0003472222222222222},
    {"11/1", 0.0003787878787878788},
    {"10/1", 0.0004166666666666667},
    {"9/1", 0.0004629629629629629},
    {"8/1", 0.0005208333333333333},
    {"7/1", 0.0005952380952380952},
    {"6/1", 0.0006944444444444444},
    {"5/1", 0.0008333333333333334},
    {"4/1", 0.0010416666666666667},
    {"3/1", 0.0013888888888888887},
    {"2/1", 0.0020833333333333333},
    {"1/1.", 0.002777777777708333},
    {"2/1T", 0.003125},
    {"1/1", 0.004166666666666667},
    {"1/2.", 0.005555555555416666},
    {"1/1T", 0.00625},
    {"1/2", 0.008333333333333333},
    {"1/4.", 0.011111111110833332},
    {"1/2T", 0.0125},
    {"1/4", 0.016666666666666666},
    {"1/8.", 0.022222222221666664},
    {"1/4T", 0.025},
    {"1/8", 0.03333333333333333},
    {"1/16.", 0.04444444444333333},
    {"1/8T", 0.05},
    {"1/16", 0.06666666666666667},
    {"1/32.", 0.08888888888666666},
    {"1/16T", 0.1},
};
} // namespace

LfoHandler::LfoHandler(ParamHelper& parameterBlock, float sampleRate)
    : oscillator(sampleRate), params(parameterBlock)
{
    setRate();
}

LfoHandler::~LfoHandler() = default;

int LfoHandler::syncedIndexForValue(double value) noexcept
{
    // Rounds to the nearest of the 32 entries: a value of 0.5 gives floor(16) = 16, the "2/1T"
    // entry. The negated test below also sends NaN to entry 0.
    const double index = std::floor(31.0 * value + 0.5);
    if (!(index >= 0.0))
        return 0;
    if (index >= numSyncedRates - 1)
        return numSyncedRates - 1;
    return (int)index;
}

const char* LfoHandler::syncedRateText(int index) noexcept
{
    if (index < 0 || index >= numSyncedRates)
        return "-";
    return syncedRates[index].text;
}

double LfoHandler::syncedRateFactor(int index) noexcept
{
    if (index < 0 || index >= numSyncedRates)
        return 0.0;
    return syncedRates[index].factor;
}

double LfoHandler::freeRateForValue(double value) noexcept
{
    // At 0 this is 1 x 1.0338 - 1.0138 = 0.02 Hz. At 1 the power is about 30, so 30 x 1.0338 -
    // 1.0138 gives about 30 Hz.
    return std::pow(2.0, 4.906890595608519 * value) * 1.033793103448276 - 1.013793103448276;
}

void LfoHandler::setRate() noexcept
{
    const double value = params.lfoRate;
    double hz;
    if (params.lfoSync)
    {
        const int index = syncedIndexForValue(value);
        // For example, "1/4" at 120 BPM gives 120 x 0.016667 = 2 Hz.
        hz = (double)params.tempoBpm * syncedRates[index].factor;
        rateIndex = index;
    }
    else
    {
        hz = freeRateForValue(value);
        // -1 tells the readers to show Hz rather than a note value.
        rateIndex = -1;
    }
    rateHz = hz;
    // Table positions per sample: 2 Hz at 48000 Hz gives 2 x 255 / 48000 = 0.010625. The audio
    // thread picks this up at its next advance.
    oscillator.increment = hz * LfoOscillator::cycleLength / oscillator.getSampleRate();
}

juce::String LfoHandler::getRateText() const
{
    return formatRateText(rateIndex.load(), rateHz.load());
}

juce::String LfoHandler::formatRateText(int syncedIndex, double hz)
{
    // The initial -2 falls through to syncedRateText(), which returns "-" for it.
    if (syncedIndex == -1)
        return juce::String(hz, 2);
    return syncedRateText(syncedIndex);
}

void LfoHandler::publishRateText(RateText& target) const noexcept
{
    // The index is loaded once, so the branch taken and the division text come from the same
    // value.
    const int index = rateIndex.load();
    if (index == -1)
        target.setNumber(rateHz.load());
    else
        target.setDivision(syncedRateText(index));
}

void LfoHandler::setSampleRate(float sampleRate) noexcept
{
    oscillator.setSampleRate(sampleRate);
    // The increment depends on the sample rate, so it is recomputed at once.
    setRate();
}

void LfoHandler::step() noexcept
{
    // Each atomic is read once per sample, so advance and evaluate see the same waveform and sign.
    lastWaveform = waveform.load(std::memory_order_relaxed);
    lastInvertSign = invertSign.load(std::memory_order_relaxed);
    oscillator.advance(lastWaveform);
    publishOutputs();
}

void LfoHandler::publishOutputs() noexcept
{
    // Clears the count that advance() uses to publish every 256 samples and that
    // publishOwedOutputs() checks.
    samplesUnpublished = 0;
    const double value = oscillator.evaluate(lastWaveform);
    output = (double)lastInvertSign * value;
    params.lfoValue = (float)output;
    params.lfoTriangle = (float)oscillator.triangleValue;
    params.lfoSine = (float)oscillator.sineValue;
    // Also stored outside the parameter block, so the tempo light can read it through an atomic.
    publishedTriangle.store((float)oscillator.triangleValue, std::memory_order_relaxed);
}
