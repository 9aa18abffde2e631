#include "processor/AudioProcessorDummy.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "engine/ZarnDistortion.h"
#include "processor/MidiOutputProcessor.h"
#include "processor/Params.h"
#include "processor/PresetSelectorInterface.h"
#include "processor/ZarnConstants.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Cost of the whole engine per output sample at 48 kHz: six poly voices with the distortion off
// and on, and the arpeggiator at its fastest synced division. Reported as time per sample, with
// denormals flushed to zero as the processor's block does.

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int blockSize = 480;

// A silent processor that only carries the parameter registry.
using BenchProcessor = AudioProcessorDummy;

class NoPresets : public PresetSelectorInterface
{
public:
    void loadPreset(juce::String) override {}
    void savePreset(juce::String) override {}
    juce::String getProgramFullPath() override { return {}; }
    juce::String getProgramNameInternal() override { return {}; }
    void setProgramFullPath(juce::String) override {}
    void setProgramNameInternal(juce::String) override {}
    juce::String getDefaultPresetDirectory() override { return {}; }
    void loadPresetByFile(juce::File, bool, bool) override {}
    juce::String getCurrentProgramStateInformationAsXml(juce::String) override { return {}; }
};

// An engine on its own parameter registry, every parameter at its default.
struct EngineRig
{
    EngineRig() : params(processor), engine(sampleRate, params, presets, midiOut) { engine.attachToParameters(); }

    void set(const juce::String& id, float plainValue)
    {
        if (auto* parameter = params.getParameter(id))
            parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    }

    void press(int note) { engine.voiceController->setNoteOn(1, note, 0.8f); }

    void render(int samples)
    {
        const juce::ScopedNoDenormals noDenormals;
        for (int i = 0; i < samples; ++i)
        {
            float left = 0.0f, right = 0.0f;
            engine.process(&left, &right);
            benchmark::DoNotOptimize(left);
            ++midiOut.samplePosition;
        }
        midiOut.buffer.clear();
        midiOut.samplePosition = 0;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    BenchProcessor processor;
    Params params;
    NoPresets presets;
    MidiOutputProcessor midiOut;
    SynthEngine engine;
};

void reportPerSample(benchmark::State& state, int samplesPerIteration)
{
    state.counters["time_per_sample"] = benchmark::Counter(
        (double) samplesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_EngineSixPolyVoices(benchmark::State& state)
{
    const float distortion = state.range(0) == 0 ? 0.0f : 0.6f;
    EngineRig rig;
    rig.set(paramPolymode, 1.0f);
    rig.set(paramAdsrSustain, 1.0f);
    rig.set(paramDistortionAmount, distortion);
    rig.render(16);
    for (int note : { 48, 52, 55, 59, 62, 66 })
        rig.press(note);
    rig.render(4800);

    for (auto _ : state)
        rig.render(blockSize);
    reportPerSample(state, blockSize);
    state.SetLabel(distortion > 0.0f ? "distortion on" : "distortion off");
}
BENCHMARK(BM_EngineSixPolyVoices)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_EngineArpeggiatorFastest(benchmark::State& state)
{
    // "1/64T" at 120 BPM: 36 steps a second, up and down over four held keys.
    EngineRig rig;
    rig.set(paramArpEnabled, 1.0f);
    rig.set(paramArpSeqSyncEnabled, 1.0f);
    rig.set(paramArpSeqTempo, 1.0f);
    rig.set(paramArpMode, 1.0f);
    rig.render(16);
    for (int note : { 48, 55, 60, 64 })
        rig.press(note);
    rig.render(4800);

    for (auto _ : state)
        rig.render(blockSize);
    reportPerSample(state, blockSize);
}
BENCHMARK(BM_EngineArpeggiatorFastest)->Unit(benchmark::kMicrosecond);

static void BM_DistortionStage(benchmark::State& state)
{
    ZarnDistortion distortion;
    float phase = 0.0f;
    for (auto _ : state)
    {
        const juce::ScopedNoDenormals noDenormals;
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
