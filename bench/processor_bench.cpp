// The whole instrument as a host runs it (ZarnCore::processBlock, 256-sample blocks): mono, six
// poly voices and the arpeggiator at its fastest rate, each with the distortion off and on, at
// 44.1 and 96 kHz. Reported as ns per output sample and ns per voice-sample.
#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"

#include "TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

// Each case creates its own instance through this factory and casts it to ZarnCore, so the cast
// must succeed for the calls that follow.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// Passed as the second benchmark argument and cast back from state.range(1).
enum Mode
{
    mono = 0,
    poly = 1,
    arpeggiator = 2
};

// Takes a value in 0..1; an ID with no parameter is skipped without error, which leaves that
// setting at its default.
void setParameter(ZarnCore& core, const juce::String& id, float normalised)
{
    if (auto* p = core.getParams().getParameter(id))
        p->setValueNotifyingHost(normalised);
}

void BM_Processor(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const double rate = (double)state.range(0);
    const auto mode = (Mode)state.range(1);
    const bool distortion = state.range(2) != 0;
    constexpr int blockSize = 256;

    std::unique_ptr<ZarnCore> core(dynamic_cast<ZarnCore*>(createPluginFilter()));
    core->setRateAndBufferSizeDetails(rate, blockSize);
    core->prepareToPlay(rate, blockSize);

    // Only poly sets 1; mono and the arpeggiator run with the poly switch at 0.
    setParameter(*core, paramPolymode, mode == poly ? 1.0f : 0.0f);
    setParameter(*core, paramDistortionAmount, distortion ? 1.0f : 0.0f);
    setParameter(*core, paramAdsrSustain, 1.0f);
    setParameter(*core, paramSawVolume, 1.0f);
    setParameter(*core, paramPulseVolume, 1.0f);
    setParameter(*core, paramSubOscVolume, 0.5f);
    if (mode == arpeggiator)
    {
        setParameter(*core, paramArpEnabled, 1.0f);
        // With sync off, the tempo parameter sets the rate, and 1.0 is its top of range.
        setParameter(*core, paramArpSeqSyncEnabled, 0.0f);
        setParameter(*core, paramArpSeqTempo, 1.0f);
    }

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    // Keys 48, 53, …, 73 in the six-key cases, each note-on at its own sample offset k.
    const int keys = mode == mono ? 1 : 6;
    for (int k = 0; k < keys; ++k)
        midi.addEvent(juce::MidiMessage::noteOn(1, 48 + 5 * k, (juce::uint8)100), k);
    // The note-ons go only into this first block; the 20 untimed blocks after it let the voices
    // settle, so every timed block runs with no MIDI events.
    core->processBlock(buffer, midi);
    midi.clear();
    for (int i = 0; i < 20; ++i)
        core->processBlock(buffer, midi);

    for (auto _ : state)
    {
        core->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[blockSize - 1]);
        midi.clear();
    }

    // The arpeggiator and sequencer play on a voice of their own: one sounding voice.
    const int voices = mode == poly ? 6 : 1;
    // kIsRate with kInvert reports time divided by the value; dividing samples by 1e9 gives
    // nanoseconds, e.g. 5 µs for 256 samples gives about 19.5 ns.
    const auto samples = (double)state.iterations() * blockSize;
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples / 1.0e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Multiplying by the sounding voices turns the poly figure into a per-voice cost.
    state.counters["ns_per_voice_sample"] = benchmark::Counter(
        samples * voices / 1.0e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(juce::String(mode == mono   ? "mono"
                                : mode == poly ? "6 poly voices"
                                               : "arpeggiator fastest")
                       .toStdString() +
                   (distortion ? ", distortion on" : ", distortion off") + " @ " + std::to_string((int)rate));
}
} // namespace

BENCHMARK(BM_Processor)
    ->ArgsProduct({{44100, 96000}, {mono, poly, arpeggiator}, {0, 1}})
    ->ArgNames({"rate", "mode", "distortion"})
    ->Unit(benchmark::kMicrosecond);
