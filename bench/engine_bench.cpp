#include "BenchRigs.h"
#include "engine/ZarnDistortion.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Cost of the whole engine per output sample at 48 kHz: six poly voices with the distortion off
// and on, no note at all, and the arpeggiator at its fastest synced division. Reported as time per
// sample. tools/callgrind-costs.sh counts the instructions of the same set-ups (BenchRigs.h).

namespace
{
constexpr int blockSize = 480;
using benchrig::EngineRig;

void reportPerSample(benchmark::State& state, int samplesPerIteration)
{
    state.counters["time_per_sample"] =
        benchmark::Counter((double)samplesPerIteration,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_EngineSixPolyVoices(benchmark::State& state)
{
    const float distortion = state.range(0) == 0 ? 0.0f : 0.6f;
    benchrig::flushDenormals();
    EngineRig rig;
    rig.holdSixVoices(distortion);

    for (auto _ : state)
        benchmark::DoNotOptimize(rig.render(blockSize));
    reportPerSample(state, blockSize);
    state.SetLabel(distortion > 0.0f ? "distortion on" : "distortion off");
}
BENCHMARK(BM_EngineSixPolyVoices)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Fewer held notes at the default sound with full sustain: one in mono mode (voices 0), or the
// first 1 to 6 notes of the six-voice chord in poly mode. What a bass or lead patch costs, and how
// the cost grows with the voices.
static void BM_EngineHeldVoices(benchmark::State& state)
{
    benchrig::flushDenormals();
    EngineRig rig;
    rig.holdVoices((int)state.range(0));

    for (auto _ : state)
        benchmark::DoNotOptimize(rig.render(blockSize));
    reportPerSample(state, blockSize);
}
BENCHMARK(BM_EngineHeldVoices)
    ->ArgName("voices")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(6)
    ->Unit(benchmark::kMicrosecond);

// The engine at rest: default sound, no note ever played. What every silent instance in a
// project costs.
static void BM_EngineNoNotes(benchmark::State& state)
{
    benchrig::flushDenormals();
    EngineRig rig;
    rig.settleWithoutNotes();

    for (auto _ : state)
        benchmark::DoNotOptimize(rig.render(blockSize));
    reportPerSample(state, blockSize);
}
BENCHMARK(BM_EngineNoNotes)->Unit(benchmark::kMicrosecond);

// Silence after a chord played with distortion: the tails are over and the distortion has
// decayed; as cheap as never having played.
static void BM_EngineSilenceAfterNotes(benchmark::State& state)
{
    benchrig::flushDenormals();
    EngineRig rig;
    rig.silenceAfterChord();

    for (auto _ : state)
        benchmark::DoNotOptimize(rig.render(blockSize));
    reportPerSample(state, blockSize);
}
BENCHMARK(BM_EngineSilenceAfterNotes)->Unit(benchmark::kMicrosecond);

// The same after an arpeggio: the arpeggiator and sequencer side waits for keys, its clock running.
static void BM_EngineSilenceAfterArpeggio(benchmark::State& state)
{
    benchrig::flushDenormals();
    EngineRig rig;
    rig.silenceAfterArpeggio();

    for (auto _ : state)
        benchmark::DoNotOptimize(rig.render(blockSize));
    reportPerSample(state, blockSize);
}
BENCHMARK(BM_EngineSilenceAfterArpeggio)->Unit(benchmark::kMicrosecond);

static void BM_EngineArpeggiatorFastest(benchmark::State& state)
{
    // "1/64T" at 120 BPM: 36 steps a second, up and down over four held keys.
    EngineRig rig;
    rig.set(paramArpEnabled, 1.0f);
    rig.set(paramArpSeqSyncEnabled, 1.0f);
    rig.set(paramArpSeqTempo, 1.0f);
    rig.set(paramArpMode, 1.0f);
    rig.render(16);
    for (int note : {48, 55, 60, 64})
        rig.press(note);
    rig.render(4800);

    for (auto _ : state)
        benchmark::DoNotOptimize(rig.render(blockSize));
    reportPerSample(state, blockSize);
}
BENCHMARK(BM_EngineArpeggiatorFastest)->Unit(benchmark::kMicrosecond);

static void BM_DistortionStage(benchmark::State& state)
{
    ZarnDistortion distortion;
    float phase = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            phase += 0.013f;
            if (phase > 6.2831853f)
                phase -= 6.2831853f;
            benchmark::DoNotOptimize(distortion.process(300.0f * std::sin(phase), 0.6f));
        }
    }
    reportPerSample(state, blockSize);
}
BENCHMARK(BM_DistortionStage)->Unit(benchmark::kMicrosecond);

// Cost of one parameter change as automation delivers it (a listener call with the id), for ids
// early and late in the parameter table and one without an engine effect.
static void BM_EngineParameterChange(benchmark::State& state)
{
    static const juce::String* const ids[] = {&paramVolume, &paramFmIntensity, &paramFmNoise,
                                              &paramModulation};
    const auto& id = *ids[state.range(0)];
    EngineRig rig;
    float value = 0.25f;
    for (auto _ : state)
    {
        rig.engine.parameterChanged(id, value);
        value = 0.75f - value;
    }
    state.SetLabel(id.toStdString());
}
BENCHMARK(BM_EngineParameterChange)->DenseRange(0, 3);
