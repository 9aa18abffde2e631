#include "engine/VoiceFilter.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <memory>
#include <vector>

// Cost of the voice filter per base-rate sample (four ladder runs, two oversampling chains, one
// cutoff evaluation), fed a saw; the cutoff either moves every sample, as under an envelope or the
// LFO, or is held, as on a sustained note without modulation.
static void filterPerSample(benchmark::State& state)
{
    // Denormals flushed, as the processor runs the engine.
    _mm_setcsr(_mm_getcsr() | 0x8040);
    const float sampleRate = (float)state.range(0);
    const float resonance = (float)state.range(1) / 100.0f;
    const bool moving = state.range(2) != 0;

    std::vector<float> input(4096);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 2.0f * (float)std::fmod(i * 110.0 / sampleRate, 1.0) - 1.0f;

    VoiceFilter filter(sampleRate);
    VoiceFilter::Controls controls;
    controls.resonance = resonance;
    controls.pitch = 60.0f;
    controls.keyAmount = 0.5f;

    size_t samples = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < input.size(); ++i)
        {
            controls.cutoff = moving ? 0.6f + 0.2f * (float)(i & 1023) / 1024.0f : 0.7f;
            benchmark::DoNotOptimize(filter.process(input[i], controls));
        }
        samples += input.size();
    }
    // Seconds per sample, shown with an SI prefix (n = nanoseconds).
    state.counters["per_sample"] =
        benchmark::Counter((double)samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(filterPerSample)
    ->ArgNames({"rate", "resonance%", "moving"})
    ->Args({44100, 0, 1})
    ->Args({44100, 100, 1})
    ->Args({96000, 0, 1})
    ->Args({96000, 100, 1})
    ->Args({44100, 0, 0})
    ->Args({44100, 100, 0})
    ->Args({96000, 0, 0})
    ->Args({96000, 100, 0});

// Several voices' filters per base-rate sample, their ladders side by side in vector lanes; the
// figure is per voice and sample.
static void filterVoicesSideBySide(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
    const float sampleRate = (float)state.range(0);
    const int voices = (int)state.range(1);

    std::vector<std::unique_ptr<VoiceFilter>> filters;
    std::vector<VoiceFilter*> pointers;
    std::vector<VoiceFilter::Controls> controls((size_t)voices);
    for (int v = 0; v < voices; ++v)
    {
        filters.push_back(std::make_unique<VoiceFilter>(sampleRate));
        pointers.push_back(filters.back().get());
        controls[(size_t)v].resonance = v % 2 ? 1.0f : 0.0f;
        controls[(size_t)v].pitch = 48.0f + 7.0f * v;
        controls[(size_t)v].keyAmount = 0.5f;
    }
    std::vector<float> inputs((size_t)voices), outputs((size_t)voices);

    size_t samples = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 4096; ++i)
        {
            for (int v = 0; v < voices; ++v)
            {
                inputs[(size_t)v] = 2.0f * (float)std::fmod(i * (110.0 + 30.0 * v) / sampleRate, 1.0) - 1.0f;
                controls[(size_t)v].cutoff = 0.6f + 0.2f * (float)(i & 1023) / 1024.0f;
            }
            VoiceFilter::processVoices(pointers.data(), inputs.data(), controls.data(), outputs.data(),
                                       voices);
            benchmark::DoNotOptimize(outputs.data());
        }
        samples += 4096 * (size_t)voices;
    }
    state.counters["per_voice_sample"] =
        benchmark::Counter((double)samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(filterVoicesSideBySide)
    ->ArgNames({"rate", "voices"})
    ->Args({44100, 4})
    ->Args({44100, 6})
    ->Args({96000, 4})
    ->Args({96000, 6});
