// The sound, pinned down: every factory preset playing a short phrase through the processor, and
// fixed phrases through the engine at 48 kHz, compared with renders stored in
// tests/data/golden-renders. Two checks per set:
//  - bit-identical: a checksum of every sample of every render (changes meant to keep the output
//    exactly, such as work skipped or reordered without changing arithmetic, must pass it);
//  - within -100 dB: the stored samples (every sample of the engine phrases' first channel, every
//    47th of the bank phrase) against the new ones, the residual's level relative to the stored render's
//    level (changes that cannot stay exact, such as coefficients updated less often or release tails ended
//    below audibility, must pass this one and state their figure).
// After a deliberate change of the sound, regenerate with tools/update-golden-renders.sh; after a
// change that passes the residual check only, update the checksums alone (the script's "checksums").

#include <gtest/gtest.h>

#include "BinaryData.h"
#include "engine/EngineParametersDouble.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "processor/api/AudioProcessorDummy.h"
#include "processor/api/MidiOutputProcessor.h"
#include "processor/Params.h"
#include "processor/api/PresetSelectorInterface.h"
#include "processor/api/ZarnConstants.h"
#include "tools/factory-bank/BankAudition.h"
#include "support/TestPaths.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace
{
constexpr double allowedResidualDb = -100.0;

// One render as stored: its length, a checksum of all its samples, and every stride-th sample.
struct StoredRender
{
    juce::String name;
    int samples = 0;
    int stride = 1;
    std::uint64_t checksum = 0;
    std::vector<float> excerpt;
};

// FNV-1a over the samples' bit patterns: any change of any bit of any sample changes it.
std::uint64_t checksumOf(const std::vector<float>& samples)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (auto s : samples)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &s, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

// The checksum covers every sample given; the stored samples come from the first channel (the
// engine's two channels carry the same signal today; the checksum catches them parting).
StoredRender storedFormOf(const juce::String& name, const std::vector<float>& samples, int stride,
                          const std::vector<float>& otherChannel = {})
{
    auto all = samples;
    all.insert(all.end(), otherChannel.begin(), otherChannel.end());
    StoredRender r{name, (int)samples.size(), stride, checksumOf(all), {}};
    for (size_t i = 0; i < samples.size(); i += (size_t)stride)
        r.excerpt.push_back(samples[i]);
    return r;
}

juce::File dataFolder()
{
    return testpaths::dataFolder().getChildFile("golden-renders");
}

// QUENDEL_UPDATE_GOLDEN_RENDERS=1 rewrites the checksums and the stored samples; =checksums
// rewrites the checksums only and keeps the stored samples, so that after a change that cannot stay
// exact the residual of every later change is still measured against the same reference sound.
enum class Update
{
    none,
    all,
    checksumsOnly
};

Update updateMode()
{
    const char* flag = std::getenv("QUENDEL_UPDATE_GOLDEN_RENDERS");
    if (flag == nullptr)
        return Update::none;
    if (std::strcmp(flag, "1") == 0)
        return Update::all;
    if (std::strcmp(flag, "checksums") == 0)
        return Update::checksumsOnly;
    return Update::none;
}

// <set>.txt lists "samples stride checksum name" a line; <set>.f32 holds the excerpts one after
// another in that order, as little-endian 32-bit floats.
void saveIndex(const juce::String& set, const std::vector<StoredRender>& renders)
{
    dataFolder().createDirectory();
    std::ofstream index(dataFolder().getChildFile(set + ".txt").getFullPathName().toStdString());
    index << "# samples stride checksum name (regenerate with tools/update-golden-renders.sh)\n";
    for (const auto& r : renders)
        index << r.samples << ' ' << r.stride << ' ' << std::hex << r.checksum << std::dec << ' '
              << r.name.toStdString() << '\n';
}

void save(const juce::String& set, const std::vector<StoredRender>& renders)
{
    saveIndex(set, renders);
    std::ofstream excerpts(dataFolder().getChildFile(set + ".f32").getFullPathName().toStdString(),
                           std::ios::binary);
    for (const auto& r : renders)
        excerpts.write(reinterpret_cast<const char*>(r.excerpt.data()),
                       (std::streamsize)(r.excerpt.size() * sizeof(float)));
}

std::vector<StoredRender> load(const juce::String& set)
{
    std::vector<StoredRender> renders;
    std::ifstream index(dataFolder().getChildFile(set + ".txt").getFullPathName().toStdString());
    std::ifstream excerpts(dataFolder().getChildFile(set + ".f32").getFullPathName().toStdString(),
                           std::ios::binary);
    std::string line;
    while (std::getline(index, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        StoredRender r;
        std::string name;
        fields >> r.samples >> r.stride >> std::hex >> r.checksum >> std::dec >> std::ws;
        std::getline(fields, name);
        r.name = juce::String(name);
        if (!fields.fail() && r.samples > 0 && r.stride > 0)
        {
            r.excerpt.resize((size_t)((r.samples + r.stride - 1) / r.stride));
            excerpts.read(reinterpret_cast<char*>(r.excerpt.data()),
                          (std::streamsize)(r.excerpt.size() * sizeof(float)));
            if (!excerpts)
                r.excerpt.clear();
        }
        renders.push_back(std::move(r));
    }
    return renders;
}

// The level of (now - stored) relative to the stored render, over the stored samples, in dB;
// -inf for equal samples.
double residualDb(const StoredRender& stored, const StoredRender& now)
{
    double signal = 0.0, residual = 0.0;
    for (size_t i = 0; i < stored.excerpt.size(); ++i)
    {
        const double d = (double)now.excerpt[i] - (double)stored.excerpt[i];
        signal += (double)stored.excerpt[i] * stored.excerpt[i];
        residual += d * d;
    }
    if (residual == 0.0)
        return -INFINITY;
    return signal == 0.0 ? INFINITY : 10.0 * std::log10(residual / signal);
}

// The stored samples can only keep serving as the reference for the same renders: a render added,
// removed or lengthened needs a full update.
bool sameRenders(const std::vector<StoredRender>& stored, const std::vector<StoredRender>& now)
{
    if (stored.size() != now.size())
        return false;
    for (size_t i = 0; i < now.size(); ++i)
        if (stored[i].name != now[i].name || stored[i].samples != now[i].samples ||
            stored[i].stride != now[i].stride || stored[i].excerpt.size() != now[i].excerpt.size())
            return false;
    return true;
}

// A set of renders: written when updating, else held against what is stored.
class GoldenSet
{
public:
    GoldenSet(juce::String setName, std::vector<StoredRender> rendered)
        : set(std::move(setName)), now(std::move(rendered))
    {
        const auto mode = updateMode();
        if (mode == Update::all)
            save(set, now);
        else if (mode == Update::checksumsOnly && sameRenders(load(set), now))
            saveIndex(set, now);
        stored = load(set);
    }

    void expectWithinResidual() const
    {
        ASSERT_EQ(stored.size(), now.size()) << set
                                             << ": the stored renders are missing or of another set; "
                                                "regenerate with tools/update-golden-renders.sh";
        double worst = -INFINITY;
        for (size_t i = 0; i < now.size(); ++i)
        {
            SCOPED_TRACE(now[i].name);
            ASSERT_EQ(stored[i].name, now[i].name);
            ASSERT_EQ(stored[i].samples, now[i].samples);
            ASSERT_EQ(stored[i].excerpt.size(), now[i].excerpt.size()) << "stored samples missing";
            const auto db = residualDb(stored[i], now[i]);
            EXPECT_LT(db, allowedResidualDb) << "the sound moved away from the stored render";
            worst = std::max(worst, db);
        }
        std::cout << "[          ] " << set << ": worst residual " << worst << " dB\n";
    }

    void expectBitIdentical() const
    {
        ASSERT_EQ(stored.size(), now.size()) << set;
        int changed = 0;
        for (size_t i = 0; i < now.size(); ++i)
        {
            EXPECT_EQ(stored[i].checksum, now[i].checksum)
                << now[i].name << ": output no longer bit-identical";
            changed += stored[i].checksum != now[i].checksum ? 1 : 0;
        }
        EXPECT_EQ(changed, 0) << "of " << now.size() << " renders";
    }

private:
    juce::String set;
    std::vector<StoredRender> now, stored;
};

// Every factory preset, the default first: a three-note chord held for a quarter second, then a
// single high note, then release tails, 0.6 s in all at 44.1 kHz.
GoldenSet factoryBank()
{
    {
        auto bank = juce::parseXML(juce::String::createStringFromData(
            BinaryData::factory_ZARNQuendel7_quendelAll, BinaryData::factory_ZARNQuendel7_quendelAllSize));
        std::vector<juce::XmlElement*> presets;
        if (bank != nullptr)
            for (auto* preset : bank->getChildIterator())
                presets.push_back(preset);

        juce::MidiBuffer events;
        const auto at = [](double seconds) { return (int)(seconds * BankAudition::renderRate); };
        for (int note : {48, 55, 64})
        {
            events.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), at(0.01));
            events.addEvent(juce::MidiMessage::noteOff(1, note), at(0.26));
        }
        events.addEvent(juce::MidiMessage::noteOn(1, 72, (juce::uint8)80), at(0.3));
        events.addEvent(juce::MidiMessage::noteOff(1, 72), at(0.4));
        const auto renders = BankAudition::renderEach(presets, events, at(0.6));

        std::vector<StoredRender> stored;
        for (size_t i = 0; i < presets.size(); ++i)
            stored.push_back(storedFormOf(presets[i]->getStringAttribute("path"), renders[i], 47));
        return GoldenSet("factory-bank", std::move(stored));
    }
}

// The engine alone at 48 kHz, one sample a call as the processor drives it.
class EnginePhrase
{
public:
    EnginePhrase()
        : params(processor),
          engine(48000.0f, params, presets, &enginetest::RecordingPresetSelector::step, midiOut)
    {
        engine.attachToParameters();
    }

    void set(const juce::String& id, float normalised)
    {
        params.getParameter(id)->setValueNotifyingHost(normalised);
    }

    // Denormals flushed, as the processor renders.
    void render(double seconds)
    {
        const juce::ScopedNoDenormals noDenormals;
        for (int i = 0, n = (int)(seconds * 48000.0); i < n; ++i)
        {
            float l = 0.0f, r = 0.0f;
            engine.process(&l, &r);
            left.push_back(l);
            right.push_back(r);
            ++midiOut.samplePosition;
        }
        midiOut.buffer.clear();
        midiOut.samplePosition = 0;
    }

    VoiceController& notes() { return *engine.voiceController; }

    StoredRender storedForm(const juce::String& name) const { return storedFormOf(name, left, 1, right); }

private:
    AudioProcessorDummy processor;
    Params params;
    enginetest::RecordingPresetSelector presets;
    MidiOutputProcessor midiOut;
    SynthEngine engine;
    std::vector<float> left, right;
};

using Settings = std::initializer_list<std::pair<juce::String, float>>;

// A key held for `held` seconds, then `after` seconds without it.
struct Played
{
    int note;
    double held;
    double after;
};

StoredRender noteSilenceNote(const juce::String& name, Settings settings, Played first,
                             Settings duringSilence, Played second)
{
    EnginePhrase e;
    for (const auto& [id, value] : settings)
        e.set(id, value);
    e.render(0.01);
    const auto play = [&e](const Played& p)
    {
        e.notes().setNoteOn(1, p.note, 0.8f);
        e.render(p.held);
        e.notes().setNoteOff(p.note);
        e.render(p.after);
    };
    play(first);
    for (const auto& [id, value] : duringSilence)
        e.set(id, value);
    e.render(0.2);
    play(second);
    return e.storedForm(name);
}

GoldenSet enginePhrases()
{
    {
        std::vector<StoredRender> stored;

        // Six poly voices with a moving filter and distortion: a chord piled up note by note,
        // released, its tails, then silence (idle voices and a settled distortion must stay silent).
        {
            EnginePhrase e;
            e.set(paramPolymode, 1.0f);
            e.set(paramSawVolume, 0.8f);
            e.set(paramPulseVolume, 0.6f);
            e.set(paramSubOscVolume, 0.4f);
            e.set(paramNoiseVolume, 0.1f);
            e.set(paramDcoPwmValue, 0.3f);
            e.set(paramFilterCutoff, 0.45f);
            e.set(paramFilterResonance, 0.6f);
            e.set(paramFilterEnvelopeValue, 0.5f);
            e.set(paramAdsrAttack, 0.05f);
            e.set(paramAdsrDecay, 0.3f);
            e.set(paramAdsrSustain, 0.6f);
            e.set(paramAdsrRelease, 0.2f);
            e.set(paramDistortionAmount, 0.6f);
            e.render(0.01);
            for (int note : {36, 48, 55, 60, 64, 71})
            {
                e.notes().setNoteOn(1, note, 0.8f);
                e.render(0.02);
            }
            e.render(0.2);
            for (int note : {36, 48, 55, 60, 64, 71})
                e.notes().setNoteOff(note);
            e.render(0.5);
            stored.push_back(e.storedForm("poly chord, distortion"));
        }

        // One mono voice gliding between legato notes, the LFO on pitch and filter, 12 dB filter.
        {
            EnginePhrase e;
            e.set(paramPolymode, 0.0f);
            e.set(paramPortamentoMode, 1.0f);
            e.set(paramPortamentoIntensity, 0.4f);
            e.set(paramSawVolume, 1.0f);
            e.set(paramFilter12dB, 1.0f);
            e.set(paramFilterCutoff, 0.5f);
            e.set(paramFilterResonance, 0.3f);
            e.set(paramFilterModulationValue, 0.4f);
            e.set(paramDcoLfoValue, 0.2f);
            e.set(paramLfoRate, 0.6f);
            e.set(paramAdsrRelease, 0.1f);
            e.render(0.01);
            e.notes().setNoteOn(1, 45, 0.9f);
            e.render(0.15);
            e.notes().setNoteOn(1, 57, 0.7f);
            e.render(0.15);
            e.notes().setNoteOff(45);
            e.render(0.1);
            e.notes().setNoteOff(57);
            e.render(0.3);
            stored.push_back(e.storedForm("mono glide, LFO"));
        }

        // A note, a long silence in which settings move, and a note on the same voice again: what
        // the second note hears of the free-running LFO, the pitch drift, the settings' smoothing
        // and the distortion must not depend on how the silence was spent.
        stored.push_back(noteSilenceNote(
            "note, silence, note",
            {{paramPolymode, 1.0f},
             {paramSawVolume, 0.9f},
             {paramSubOscVolume, 0.3f},
             {paramFilterCutoff, 0.55f},
             {paramFilterResonance, 0.4f},
             {paramFilterModulationValue, 0.3f},
             {paramDcoLfoValue, 0.15f},
             {paramLfoRate, 0.55f},
             {paramAdsrRelease, 0.1f},
             {paramDistortionAmount, 0.5f}},
            {50, 0.1, 0.45}, {{paramAdsrSustain, 0.7f}, {paramAdsrAttack, 0.1f}, {paramFmIntensity, 0.2f}},
            {62, 0.1, 0.3}));
        // The same in mono with the LFO as the envelope's gate and its random waveform, which draws
        // a new value at every cycle, silence or not; the volume moves during the silence.
        stored.push_back(noteSilenceNote("LFO gate, random LFO, silence between",
                                         {{paramPolymode, 0.0f},
                                          {paramAdsrMode, 0.0f},
                                          {paramLfoWaveform, 2.0f / 3.0f},
                                          {paramLfoRate, 0.7f},
                                          {paramDcoLfoValue, 0.1f},
                                          {paramPulseVolume, 0.8f},
                                          {paramAdsrRelease, 0.05f}},
                                         {57, 0.15, 0.4}, {{paramVolume, 0.4f}}, {45, 0.15, 0.2}));

        // No note at all: what a silent instance puts out.
        {
            EnginePhrase e;
            e.render(0.1);
            stored.push_back(e.storedForm("no notes"));
        }
        return GoldenSet("engine-phrases", std::move(stored));
    }
}
} // namespace

// Each test renders its set once and runs both checks, so that a change that is not exact reports
// its residual figure beside the checksums it breaks.
TEST(GoldenRenders, FactoryBank)
{
    const auto set = factoryBank();
    set.expectWithinResidual();
    set.expectBitIdentical();
}

TEST(GoldenRenders, EnginePhrases)
{
    const auto set = enginePhrases();
    set.expectWithinResidual();
    set.expectBitIdentical();
}
