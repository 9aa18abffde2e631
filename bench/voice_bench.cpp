#include "BenchRigs.h"
#include "engine/ParamHelper.h"
#include "engine/SynthVoice.h"
#include "engine/Vco.h"
#include "engine/VcoPitchInstability.h"
#include "processor/api/MidiOutputProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// Costs of the voice per voice and sample, with denormals flushed as the processor runs the engine.
// Figures: "per_voice_sample" in seconds (shown as ns).

namespace
{
using benchrig::flushDenormals;
using benchrig::setBusySound;

void reportPerVoiceSample(benchmark::State& state, size_t voiceSamples)
{
    state.counters["per_voice_sample"] =
        benchmark::Counter((double)voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// The oscillator section alone at a low (36) and a high (96) note: the high note wraps every few
// samples, so band-limiting corrections dominate. The engine-wide pitch drift is left out here (it
// is stepped once per engine sample, not per voice) and measured on its own below.
static void oscillatorSection(benchmark::State& state)
{
    flushDenormals();
    const auto rate = (float)state.range(0);
    const auto pitch = (float)state.range(1);
    ParamHelper params(rate);
    setBusySound(params);
    Vco vco(rate, params);
    size_t samples = 0;
    for (auto _ : state)
    {
        float out = 0.0f;
        for (int i = 0; i < 1024; ++i)
            vco.process(&out, pitch, 0.5f);
        benchmark::DoNotOptimize(out);
        samples += 1024;
    }
    reportPerVoiceSample(state, samples);
}
BENCHMARK(oscillatorSection)
    ->ArgNames({"rate", "note"})
    ->Args({44100, 36})
    ->Args({44100, 96})
    ->Args({96000, 36})
    ->Args({96000, 96});

// Whole voices (oscillators, envelopes, glide, filter, DC blocker, gain) holding notes; the figure
// is per voice and sample. sideBySide renders the voices together with their filters in vector
// lanes (same result), otherwise one after another.
static void wholeVoices(benchmark::State& state)
{
    flushDenormals();
    const auto rate = (float)state.range(0);
    const auto count = (int)state.range(1);
    const bool sideBySide = state.range(2) != 0;
    benchrig::HeldVoices held(rate, count);
    size_t voiceSamples = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(held.render(1024, sideBySide));
        voiceSamples += 1024 * (size_t)count;
    }
    reportPerVoiceSample(state, voiceSamples);
}
BENCHMARK(wholeVoices)
    ->ArgNames({"rate", "voices", "sideBySide"})
    ->Args({44100, 1, 0})
    ->Args({48000, 1, 0})
    ->Args({96000, 1, 0})
    ->Args({44100, 6, 0})
    ->Args({48000, 6, 0})
    ->Args({96000, 6, 0})
    ->Args({48000, 1, 1})
    ->Args({48000, 2, 1})
    ->Args({48000, 4, 1})
    ->Args({44100, 6, 1})
    ->Args({48000, 6, 1})
    ->Args({96000, 6, 1});

// The engine-wide pitch drift, stepped once per engine sample whatever the number of voices.
static void pitchDrift(benchmark::State& state)
{
    VcoPitchInstability drift(48000.0f);
    size_t samples = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 1024; ++i)
            drift.process();
        benchmark::DoNotOptimize(drift.instabilityValue);
        samples += 1024;
    }
    reportPerVoiceSample(state, samples);
}
BENCHMARK(pitchDrift);

// An idle voice: the tail (oscillators and filter still running) and then the idle path.
static void idleVoice(benchmark::State& state)
{
    flushDenormals();
    ParamHelper params(48000.0f);
    setBusySound(params);
    MidiOutputProcessor midi;
    SynthVoice voice(48000.0f, params, 0, midi);
    voice.samplesSinceEnd = (int)state.range(0) ? 0 : voice.tailLength;
    size_t samples = 0;
    for (auto _ : state)
    {
        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < 1024; ++i)
            voice.process(&left, &right);
        if (state.range(0))
            voice.samplesSinceEnd = 0; // stay in the tail
        benchmark::DoNotOptimize(left);
        samples += 1024;
    }
    reportPerVoiceSample(state, samples);
}
BENCHMARK(idleVoice)->ArgName("inTail")->Arg(0)->Arg(1);
