// The voice as the plug-in plays it: parameters set through the host tree, notes as MIDI, audio
// rendered block by block by the processor.

#include "engine/voice_rig.h"

#include "processor/Params.h"
#include "processor/ZarnCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The plug-in's factory function, the entry a host calls to create the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
struct CoreRig
{
    // The factory's processor is cast to ZarnCore and owned by the rig. The rate and block size
    // are set before prepareToPlay, which receives the same pair.
    explicit CoreRig(double rate) : sampleRate(rate), core(dynamic_cast<ZarnCore*>(createPluginFilter()))
    {
        core->setRateAndBufferSizeDetails(rate, blockSize);
        core->prepareToPlay(rate, blockSize);
        // A plain saw through the open filter, no modulation, no glide, the amp as a gate.
        const std::pair<const char*, float> plain[] = {
            {"sawvolume", 1.0f},
            {"pulsevolume", 0.0f},
            {"suboscvolume", 0.0f},
            {"noisevolume", 0.0f},
            {"masterfinetune", 0.5f},
            {"dcorange", 2.0f / 3.0f},
            {"octavetranspose", 0.5f},
            {"portamentomode", 0.5f},
            {"filtercutoff", 1.0f},
            {"filterresonance", 0.0f},
            {"filterenvelopevalue", 0.0f},
            {"filtermodulationvalue", 0.0f},
            {"fmintensity", 0.0f},
            {"dcolfovalue", 0.0f},
            {"distortionamount", 0.0f},
            {"vcamode", 0.0f},
            {"adsrmode", 1.0f},
            {"polymode", 0.0f},
            {"arpenabled", 0.0f},
            {"seqenabled", 0.0f},
            {"mtsEnabled", 0.0f},
            {"engineoff", 0.0f},
            {"mpeEnabled", 0.0f},
            {"controlbendermodulation", 0.0f},
            {"controlbenderdco", 0.0f},
            {"controlbenderfilter", 0.0f},
            {"volume", 0.5f},
            {"dcopwmvalue", 0.0f},
            {"dcopwmmode", 0.5f},
        };
        // Each value is normalised to 0..1 and goes through set(), the parameter's host-facing
        // path.
        for (const auto& [id, value] : plain)
            set(id, value);
    }

    // An unknown id makes ASSERT_NE record a fatal failure and return from this helper only; the
    // caller keeps running.
    void set(const char* id, float normalised)
    {
        auto* p = core->getParams().getParameter(id);
        ASSERT_NE(p, nullptr) << id;
        p->setValueNotifyingHost(normalised);
    }

    // Plays `note` from the first sample and renders `samples` samples of the left channel.
    std::vector<float> play(int note, int samples)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        // Only the first block carries the note-on, at sample offset 0. No note-off follows, so
        // the note is held for the whole render.
        bool first = true;
        while ((int)out.size() < samples)
        {
            midi.clear();
            if (first)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0);
            first = false;
            // Zeroed before each block, so no earlier output is left in what the processor
            // receives.
            buffer.clear();
            core->processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        // Whole blocks overshoot the request, so the tail is cut: 44100 samples at 512 per block
        // take 87 blocks, which give 44544 samples.
        out.resize((size_t)samples);
        return out;
    }

    static constexpr int blockSize = 512;
    double sampleRate;
    std::unique_ptr<ZarnCore> core;
};

// The share of samples from index `from` to the end that are strictly positive; a sample of
// exactly zero counts as not above.
double fractionAboveZero(const std::vector<float>& x, size_t from)
{
    size_t above = 0;
    for (size_t i = from; i < x.size(); ++i)
        above += x[i] > 0.0f ? 1 : 0;
    return (double)above / (double)(x.size() - from);
}
} // namespace

TEST(VoiceInProcessor, Note69SoundsAt440HzAtEveryRate)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        CoreRig rig(rate);
        const auto x = rig.play(69, (int)rate);
        // The first tenth of the second rendered is skipped before measuring, for example 4800
        // samples at 48 kHz.
        const double f = voicetest::zeroCrossingFrequency(x, rate, (size_t)rate / 10);
        // MIDI note 69 is A4, which is 440 Hz in standard tuning.
        EXPECT_NEAR(voicetest::cents(f, 440.0), 0.0, 2.0) << "rate " << rate << ": " << f << " Hz";
    }
}

TEST(VoiceInProcessor, SubOscillatorModesFollowTheParameterChoices)
{
    struct Case
    {
        const char* choice;
        float value;
        double frequency;
        double positiveShare; // the three-level wave is above its mean for three quarters of a cycle
    };
    // The normalised values 0, 0.5 and 1 pick the three suboscmode choices. Under note 69 (440
    // Hz), two octaves down is 110 Hz and one octave down is 220 Hz.
    for (const auto& c : {Case{"-2 Oct/50%PW", 0.0f, 110.0, 0.75}, Case{"-2 Octave", 0.5f, 110.0, 0.5},
                          Case{"-1 Octave", 1.0f, 220.0, 0.5}})
    {
        SCOPED_TRACE(c.choice);
        CoreRig rig(44100.0);
        rig.set("sawvolume", 0.0f);
        rig.set("suboscvolume", 1.0f);
        rig.set("suboscmode", c.value);
        const auto x = rig.play(69, 44100);
        EXPECT_NEAR(voicetest::cents(voicetest::zeroCrossingFrequency(x, 44100.0, 22050), c.frequency), 0.0,
                    2.0);
        // Both measures start half a second in, at sample 22050. A share of 0.75 ± 0.03 tells the
        // three-level wave apart from the 0.5 of the other two modes.
        EXPECT_NEAR(fractionAboveZero(x, 22050), c.positiveShare, 0.03);
    }
}
