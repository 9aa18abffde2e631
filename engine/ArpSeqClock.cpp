/*
 * Turns a normalised rate value into a per-sample phase increment, taken either from a table of
 * tempo divisions or from an exponential free rate. The chosen rate is also published as atomics,
 * which readers format into text. setRate writes the increment, speed factor, tempo and published
 * rate. followHostPosition and midiClockTick read the speed factor on the audio thread.
 * setSampleRate only stores the rate, so setRate must run again before the increment follows it.
 */
#include "engine/ArpSeqClock.h"

#include "processor/api/RateText.h"

#include <cmath>

namespace
{
struct Division
{
    const char* text;
    float speedFactor;
};

// Steps per sixteenth note. "1/64" deliberately runs at the speed of "1/32T".
constexpr Division divisions[ArpSeqClock::numDivisions] = {
    {"1/8", 0.5f},         {"1/16.", 0.6666667f}, {"1/8T", 0.75f},  {"1/16", 1.0f},
    {"1/32.", 1.3333334f}, {"1/16T", 1.5f},       {"1/32", 2.0f},   {"1/64.", 2.6666667f},
    {"1/32T", 3.0f},       {"1/64", 3.0f},        {"1/128.", 4.0f}, {"1/64T", 4.5f},
};

float positiveRate(float rate) noexcept
{
    // Zero, negative and NaN rates all fail the comparison and fall back to 44100, so no increment
    // divides by zero.
    return rate > 0.0f ? rate : 44100.0f;
}
} // namespace

ArpSeqClock::ArpSeqClock(float rate) : increment(13.0f / positiveRate(rate)), sampleRate(positiveRate(rate))
{
}

float ArpSeqClock::speedFactorForDivision(int division) noexcept
{
    if (division < 0 || division >= numDivisions)
        return 1.0f;
    return divisions[division].speedFactor;
}

const char* ArpSeqClock::divisionText(int division) noexcept
{
    if (division < 0 || division >= numDivisions)
        return "Invalid";
    return divisions[division].text;
}

int ArpSeqClock::divisionForValue(float value) noexcept
{
    // Twelve evenly spaced points over 0..1 round to indices 0..11: 0.5 gives floor(6.0) = 6
    // ("1/32") and 1.0 gives 11 ("1/64T"); NaN fails the range test below and gives -1.
    const float index = std::floor(11.0f * value + 0.5f);
    // Out-of-range values (a foreign preset) map to an index outside the table, which reads as
    // "Invalid"; keep the conversion itself defined.
    if (!(index > -1000.0f && index < 1000.0f))
        return -1;
    return (int)index;
}

float ArpSeqClock::freeRateForValue(float value) noexcept
{
    // The exponent constant is ln 20, which makes this the header's 1 + 24 (20^v - 1) / 19: v = 0
    // gives 1 step per second and v = 1 gives 1 + 24 = 25.
    return 1.0f + 24.0f * (std::exp(2.995732273553991f * value) - 1.0f) / 19.0f;
}

void ArpSeqClock::setRate(float value, bool synced, float tempoBpm) noexcept
{
    const float rate = sampleRate.load();
    if (synced)
    {
        tempoSynced = true;
        tempo = tempoBpm;
        const int division = divisionForValue(value);
        const float factor = speedFactorForDivision(division);
        speedFactor = factor;
        // At 120 BPM, factor 1 and 48000 Hz: 1 * 4 * 120 / 2880000 = 1/6000, so a step fires every
        // 6000 samples, once per sixteenth note.
        increment = factor * stepsPerQuarter * (tempoBpm / (rate * 60.0f));
        rateDivision = division;
    }
    else
    {
        const float stepsPerSecond = freeRateForValue(value);
        tempoSynced = false;
        increment = stepsPerSecond / rate;
        freeRate = stepsPerSecond;
        rateDivision = -1;
    }
}

juce::String ArpSeqClock::getRateText() const
{
    return formatRateText(tempoSynced.load(), rateDivision.load(), freeRate.load());
}

juce::String ArpSeqClock::formatRateText(bool synced, int division, float stepsPerSecond)
{
    if (synced)
        return divisionText(division);
    return juce::String(stepsPerSecond, 2);
}

void ArpSeqClock::publishRateText(RateText& target) const noexcept
{
    if (tempoSynced.load())
        target.setDivision(divisionText(rateDivision.load()));
    else
        target.setNumber(freeRate.load());
}

void ArpSeqClock::setSampleRate(float newRate) noexcept
{
    sampleRate = positiveRate(newRate);
}

void ArpSeqClock::restart() noexcept
{
    if (!hostSyncMode)
    {
        phase = 1.0;
        skipNextWrap = false;
    }
    else if (phase > 0.5)
    {
        // setNoteOn plays the key at once in host sync, so once more than half the step is gone
        // the coming boundary would repeat it after less than half a step; that wrap is swallowed
        // instead.
        skipNextWrap = true;
    }
    shuffleDelayElapsed = 0.0;
    stepTime = 0.0;
    noteOffDone = false;
    shuffleDelayPending = false;
    phaseWrapped = false;
}

void ArpSeqClock::followHostPosition(float bpm, double ppqPosition, bool isPlaying,
                                     bool timeSignatureValid) noexcept
{
    tempo = bpm;
    if (!(timeSignatureValid && isPlaying))
        return;

    const double previousPhase = phase;
    const float factor = speedFactor.load();
    increment = bpm * stepsPerQuarter * factor / (sampleRate.load() * 60.0f);
    const float x = (float)(ppqPosition * (double)stepsPerQuarter * (double)factor);
    // At ppq 2.3 with factor 1, x = 9.2 and the phase is 0.2, the fractional part of the step
    // count since ppq 0.
    float newPhase = x - std::floor(x);
    if (!(newPhase >= 0.0f && newPhase < 1.0f))
        newPhase = 0.0f;
    // Only a jump from 0.95 or later to below 0.5 counts as a crossed boundary; smaller moves just
    // re-align the phase.
    if (previousPhase >= 0.95 && newPhase < 0.5f)
        phaseWrapped = true;
    phase = newPhase;
}

void ArpSeqClock::midiClockTick() noexcept
{
    const float factor = speedFactor.load();
    const float quotient = factor > 0.0f ? 6.0f / factor : 6.0f;
    // At factor 1 this is every 6th clock, a sixteenth note at the 24 clocks per quarter of MIDI
    // clock. Factor 1.5 gives 4, and factor 2.6666667 gives 2.25, truncated to 2. A quotient below
    // 1 falls back to 1, so every clock steps.
    const int divider = quotient >= 1.0f && quotient < 1.0e6f ? (int)quotient : 1;
    midiClockTicks = (midiClockTicks + 1) % divider;
    if (midiClockTicks == 0)
        stepTriggered = true;
}
