#pragma once

#include "engine/LfoOscillator.h"
#include "processor/api/LfoReadout.h"

#include <juce_core/juce_core.h>

#include <atomic>

class ParamHelper;
class RateText;

// The engine's one LFO: free (0.02 to 30 Hz) or synced to the tempo in 32 note values, four
// waveforms, inversion. Stepped once per engine sample after the voices; writes lfoValue,
// lfoTriangle and lfoSine into the parameter block for the next sample.
//
// Threads: step() and retrigger() run on the audio thread; setRate() and the waveform and
// inversion setters may run on any thread and write atomics only. The rate text is formatted
// by the reader from the published numbers (getRateText(), not on the audio thread); the tempo
// LED reads getRateHz() and getTriangleValue().
class LfoHandler final : public LfoReadout
{
public:
    static constexpr int numSyncedRates = 32;

    LfoHandler(ParamHelper& params, float sampleRate);
    ~LfoHandler();

    //==============================================================================
    // Any thread.

    // Recomputes the rate from lfoRate, lfoSync and tempoBpm of the parameter block.
    void setRate() noexcept;
    // 0 "Triangle", 1 "Rectangle", 2 "Random", 3 "Noise".
    void setWaveform(int newWaveform) noexcept { waveform = newWaveform; }
    void setInverted(bool inverted) noexcept { invertSign = inverted ? -1.0f : 1.0f; }

    double getRateHz() const noexcept final { return rateHz.load(); }
    float getTriangleValue() const noexcept final { return publishedTriangle.load(); }
    // "-" before the first rate computation, the note value while synced, else the rate in Hz
    // with two decimals.
    juce::String getRateText() const;
    static juce::String formatRateText(int syncedIndex, double hz);
    // Publishes the current rate into a parameter's rate text (lock-free, allocation-free).
    void publishRateText(RateText& target) const noexcept;

    // Index of a normalised rate value into the synced table (floor(31 v + 0.5), clamped), its
    // text and its factor (Hz per BPM).
    static int syncedIndexForValue(double value) noexcept;
    static const char* syncedRateText(int index) noexcept;
    static double syncedRateFactor(int index) noexcept;
    // Free rate in Hz of a normalised value (0.02 Hz at 0, 30 Hz at 1).
    static double freeRateForValue(double value) noexcept;

    //==============================================================================
    // Audio thread.

    void setSampleRate(float sampleRate) noexcept;
    // One sample: advances the oscillator and writes the three outputs into the parameter block.
    void step() noexcept;
    // One sample with nothing reading the outputs: the oscillator moves on as step() moves it, the
    // outputs are left as they are until publishOutputs(). The tempo light is kept up to date
    // every few hundred samples.
    void advance() noexcept
    {
        lastWaveform = waveform.load(std::memory_order_relaxed);
        lastInvertSign = invertSign.load(std::memory_order_relaxed);
        oscillator.advance(lastWaveform);
        if (++samplesUnpublished >= 256)
            publishOutputs();
    }
    // Writes the outputs of the last sample advanced, as step() would have written them.
    void publishOutputs() noexcept;
    // The same, unless they are written already.
    void publishOwedOutputs() noexcept
    {
        if (samplesUnpublished > 0)
            publishOutputs();
    }
    // Note-on retrigger: phase 0 and a new random value. Outputs still owed to the last sample
    // are worked out first, from the random value that sample had.
    void retrigger() noexcept
    {
        publishOwedOutputs();
        oscillator.retrigger();
    }

    LfoOscillator oscillator;
    ParamHelper& params;
    // The last output after inversion.
    double output = 0.0;
    std::atomic<int> waveform{0};
    std::atomic<float> invertSign{1.0f};
    std::atomic<double> rateHz{1.0};
    // Published rate for the text: -2 before the first computation, -1 free, else the synced
    // table index.
    std::atomic<int> rateIndex{-2};

private:
    std::atomic<float> publishedTriangle{0.0f};
    // The waveform and inversion of the last sample advanced.
    int lastWaveform = 0;
    float lastInvertSign = 1.0f;
    int samplesUnpublished = 0;
};
