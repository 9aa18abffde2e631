#pragma once

// Helpers for the voice, oscillator and envelope tests: a voice built the way the engine builds
// it, and measurements of rendered signals.

#include "engine/ParamHelper.h"
#include "engine/SynthVoice.h"
#include "engine/VcoPitchInstability.h"
#include "processor/api/MidiOutputProcessor.h"

#include <cmath>
#include <complex>
#include <vector>

namespace voicetest
{

// A parameter block with a plain, open sound: saw only, filter wide open, no modulation, amp
// envelope as a gate, full velocity sensitivity off.
inline void setNeutralSound(ParamHelper& p)
{
    p.sawVolume = 1.0f;
    p.pulseVolume = 0.0f;
    p.subOscVolume = 0.0f;
    p.noiseVolume = 0.0f;
    p.masterFineTune = 0.5f;
    p.dcoRange = 0.0f;
    p.filterCutoff = 1.0f;
    p.filterResonance = 0.0f;
    p.portamentoMode = 1; // "Off"
    p.velocityVolume = 0.0f;
    p.vcaMode = false;
    p.adsrSustainSmoothed = 1.0f;
    p.adsrSustain = 1.0f;
}

struct VoiceRig
{
    explicit VoiceRig(float rate = 44100.0f, int index = 0)
        : sampleRate(rate), params(rate), voice(rate, params, index, midi)
    {
        setNeutralSound(params);
    }

    // Renders n samples and returns the left channel (both channels carry the same sample).
    std::vector<float> render(int n)
    {
        std::vector<float> out((size_t)n);
        for (auto& s : out)
        {
            float left = 0.0f, right = 0.0f;
            params.pitchInstability->process();
            voice.process(&left, &right);
            s = left;
        }
        return out;
    }

    float sampleRate;
    ParamHelper params;
    MidiOutputProcessor midi;
    SynthVoice voice;
};

// Frequency from the rising zero crossings (linearly interpolated) of a signal with one crossing
// per cycle; skip: samples ignored at the start.
inline double zeroCrossingFrequency(const std::vector<float>& x, double sampleRate, size_t skip = 0)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = std::max<size_t>(skip, 1); i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double)(i - 1) + (double)-x[i - 1] / ((double)x[i] - (double)x[i - 1]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
}

inline double cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

// Power spectrum (|X|^2) of the first n samples (n a power of two) under a Blackman-Harris window.
inline std::vector<double> powerSpectrum(const std::vector<float>& x, size_t n)
{
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double u = 2.0 * M_PI * (double)i / (double)n;
        const double w =
            0.35875 - 0.48829 * std::cos(u) + 0.14128 * std::cos(2 * u) - 0.01168 * std::cos(3 * u);
        a[i] = x[i] * w;
    }
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto w = std::polar(1.0, -2.0 * M_PI / (double)len);
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> wk(1.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
    std::vector<double> p(n / 2);
    for (size_t i = 0; i < n / 2; ++i)
        p[i] = std::norm(a[i]);
    return p;
}

// Power of everything that is not a harmonic of f0 (bins more than `guard` bins from any
// multiple of f0) up to `upTo` Hz, relative to the total power there, in dB.
inline double inharmonicPowerDb(const std::vector<double>& spectrum, double f0, double sampleRate, size_t n,
                                double upTo, int guard = 8)
{
    const double binHz = sampleRate / (double)n;
    double harmonic = 0.0, other = 0.0;
    for (size_t b = 1; b < spectrum.size(); ++b)
    {
        const double f = (double)b * binHz;
        const double k = std::round(f / f0);
        if (f <= guard * binHz || f > upTo)
            continue; // DC and its window leakage are neither
        const bool nearHarmonic = k >= 1.0 && std::abs(f - k * f0) <= guard * binHz;
        (nearHarmonic ? harmonic : other) += spectrum[b];
    }
    return 10.0 * std::log10(other / (harmonic + other));
}

} // namespace voicetest
