// What a change of each parameter does to the engine, held to a recording
// (tests/data/engine-parameter-effects.txt). Every registered id, and one that names no parameter,
// is set to each of a handful of values on a fresh engine; the record of a case is what can be seen
// from outside afterwards: the converted parameter block, the engine's flags and requests, the
// published rate texts, the MIDI-learn map, and the sound and reported notes of a short phrase on
// the manual side and then on the arpeggiator. Any change in which id reaches which conversion, or
// in the conversion's arithmetic, changes a record.
//
// After a deliberate change of what a parameter does, rewrite the recording with
// QUENDEL_UPDATE_PARAMETER_EFFECTS=1 build/tests/engine_tests --gtest_filter='ParameterEffects.*'.

#include "EngineFixture.h"

#include "engine/ArpSeqClock.h"
#include "engine/Arpeggiator.h"
#include "engine/AutoVoiceController.h"
#include "engine/LfoHandler.h"
#include "engine/Sequencer.h"
#include "engine/SequencerStepController.h"
#include "support/TestPaths.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

using namespace enginetest;

namespace
{
// FNV-1a over the bytes it is given.
class Digest
{
public:
    void add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
        {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
    }
    template <typename T> void add(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        add(&value, sizeof value);
    }
    void add(const juce::String& text) { add(text.toRawUTF8(), text.getNumBytesAsUTF8() + 1); }
    std::uint64_t value() const { return hash; }

private:
    std::uint64_t hash = 14695981039346656037ull;
};

struct Rig : EngineTest
{
    void TestBody() override {}
    using EngineTest::engine;
    using EngineTest::helper;
    using EngineTest::midiOut;
    using EngineTest::params;
    using EngineTest::render;
    using EngineTest::takeNoteEvents;
};

// Every converted field of the parameter block, and what else a parameter change may leave behind
// before the audio thread runs.
std::uint64_t stateDigest(Rig& rig)
{
    auto& p = rig.helper();
    Digest d;
#define QUENDEL_FIELD(name) d.add(p.name.get())
    QUENDEL_FIELD(pitchWheel);
    QUENDEL_FIELD(octaveTranspose);
    QUENDEL_FIELD(adsrAttack);
    QUENDEL_FIELD(adsrDecay);
    QUENDEL_FIELD(adsrSustain);
    QUENDEL_FIELD(adsrRelease);
    QUENDEL_FIELD(filterResonance);
    QUENDEL_FIELD(subOscMode);
    QUENDEL_FIELD(dcoRange);
    QUENDEL_FIELD(filterVolumeCorrection);
    QUENDEL_FIELD(filter12dB);
    QUENDEL_FIELD(filterEnvelopeValue);
    QUENDEL_FIELD(modulationWheel);
    QUENDEL_FIELD(dcoLfoValue);
    QUENDEL_FIELD(arpSeqSyncEnabled);
    QUENDEL_FIELD(arpEnabled);
    QUENDEL_FIELD(seqEnabled);
    QUENDEL_FIELD(lfoRate);
    QUENDEL_FIELD(lfoTrigger);
    QUENDEL_FIELD(lfoSync);
    QUENDEL_FIELD(arpSeqShuffle);
    QUENDEL_FIELD(midiLearn);
    QUENDEL_FIELD(midiLock);
    QUENDEL_FIELD(portamentoMode);
    QUENDEL_FIELD(arpSeqHold);
    QUENDEL_FIELD(mainSyncMode);
    QUENDEL_FIELD(arpSeqLock);
    QUENDEL_FIELD(arpSeqTempo);
    QUENDEL_FIELD(polyMode);
    QUENDEL_FIELD(seqRecord);
    QUENDEL_FIELD(seqPauseRecord);
    QUENDEL_FIELD(adsrDeclick);
    QUENDEL_FIELD(vcaMode);
    QUENDEL_FIELD(portamentoIntensity);
    QUENDEL_FIELD(portamentoLinear);
    QUENDEL_FIELD(velocityVolume);
    QUENDEL_FIELD(adsrMode);
    QUENDEL_FIELD(fmPulse);
    QUENDEL_FIELD(fmSaw);
    QUENDEL_FIELD(fmSubOsc);
    QUENDEL_FIELD(fmNoise);
    QUENDEL_FIELD(dcoLfoValueSnap);
    QUENDEL_FIELD(volume);
    QUENDEL_FIELD(filterCutoff);
    QUENDEL_FIELD(fmIntensity);
    QUENDEL_FIELD(filterKeyboard);
    QUENDEL_FIELD(dcoPwmValue);
    QUENDEL_FIELD(filterEnvelopeFullRange);
    QUENDEL_FIELD(filterModulation);
    QUENDEL_FIELD(benderFilter);
    QUENDEL_FIELD(benderDco);
    QUENDEL_FIELD(benderModulation);
    QUENDEL_FIELD(masterFineTune);
    QUENDEL_FIELD(dcoPwmMode);
    QUENDEL_FIELD(whiteNoiseEnabled);
    QUENDEL_FIELD(pulseVolume);
    QUENDEL_FIELD(sawVolume);
    QUENDEL_FIELD(noiseVolume);
    QUENDEL_FIELD(distortionAmount);
    QUENDEL_FIELD(subOscVolume);
    QUENDEL_FIELD(noiseFloor);
    QUENDEL_FIELD(velocityEnvelope);
    QUENDEL_FIELD(engineOff);
    QUENDEL_FIELD(mpeEnabled);
    QUENDEL_FIELD(mtsActive);
    QUENDEL_FIELD(tuningLocked);
    QUENDEL_FIELD(tempoBpm);
#undef QUENDEL_FIELD
    d.add(p.wake.load());

    auto& engine = rig.engine;
    d.add(engine.getLastChangedParameterIndex());
    d.add(engine.presetStepRequested.load());
    d.add(engine.presetStepDirection.load());
    d.add(engine.pauseRecordLatch);
    d.add(rig.params.lfoRateText.getText());
    d.add(rig.params.arpSeqRateText.getText());
    for (int controller = 0; controller < MidiLearnMap::size; ++controller)
        d.add(rig.params.midiLearnMap.get(controller));

    auto& manual = *engine.voiceController->manualController;
    d.add(manual.activeVoiceCount.load());
    d.add(manual.resetVoices.load());
    auto& autoSide = *engine.voiceController->autoController;
    auto& steps = autoSide.getStepController();
    d.add(steps.numberOfSteps.load());
    d.add(steps.changed.load());
    d.add(steps.currentStep.load());
    for (int i = 0; i < SequencerStepController::maxSteps; ++i)
    {
        const auto& step = steps.getStep(i);
        d.add(step.slide.load());
        d.add(step.slideadsr.load());
        d.add(step.pause.load());
        d.add(step.noteoffset.load());
        d.add(step.velocity.load());
        d.add(step.length.load());
    }
    auto& clock = autoSide.getClock();
    d.add(clock.externalStepMode.load());
    d.add(clock.rateDivision.load());
    d.add(clock.freeRate.load());
    d.add(clock.increment.load());
    d.add(clock.tempoSynced.load());
    d.add(autoSide.getArpeggiator().resetRequested.load());
    d.add(autoSide.getSequencer().resetRequested.load());
    auto& lfo = *engine.lfoHandler;
    d.add(lfo.waveform.load());
    d.add(lfo.invertSign.load());
    d.add(lfo.rateHz.load());
    d.add(lfo.rateIndex.load());
    return d.value();
}

void renderInto(Rig& rig, Digest& d, int samples)
{
    for (int i = 0; i < samples; ++i)
    {
        float left = 0.0f, right = 0.0f;
        rig.engine.process(&left, &right);
        d.add(left);
        d.add(right);
        ++rig.midiOut.samplePosition;
    }
}

// A chord on the manual side, one key let go; then the arpeggiator switched on over two keys.
std::uint64_t phraseDigest(Rig& rig)
{
    auto& notes = *rig.engine.voiceController;
    Digest d;
    notes.setNoteOn(1, 60, 0.8f);
    notes.setNoteOn(1, 64, 0.6f);
    notes.setNoteOn(1, 67, 1.0f);
    renderInto(rig, d, 1500);
    notes.setNoteOff(64);
    renderInto(rig, d, 1000);
    notes.setNoteOff(60);
    notes.setNoteOff(67);
    rig.engine.parameterChanged("arpenabled", 1.0f);
    notes.setNoteOn(1, 55, 0.9f);
    notes.setNoteOn(1, 62, 0.7f);
    renderInto(rig, d, 8000);
    for (const auto& e : rig.takeNoteEvents())
    {
        d.add(e.type);
        d.add(e.note);
        d.add(e.velocity);
    }
    return d.value();
}

juce::StringArray everyId()
{
    Rig rig;
    juce::StringArray ids;
    for (int index = 0; index < (int)parameterRows().size(); ++index)
        ids.add(rig.params.getParameterByIndex(index)->paramID);
    // Ids are matched by their exact text: neither of these names a parameter.
    ids.add("nosuchparameter");
    ids.add("Volume");
    return ids;
}

// Plain values: the switches' thresholds, the mode steps and the larger ranges' steps.
const float caseValues[] = {0.0f, 0.2f, 0.3f, 0.5f, 0.75f, 1.0f, 2.0f, 3.0f};

juce::String caseKey(const juce::String& id, float value)
{
    return id + " " + juce::String(value, 2);
}

juce::String recordOf(const juce::String& id, float value)
{
    Rig rig;
    // A learned controller and an edited step with the store's changed flag taken, so that clearing
    // the map, resetting the steps and asking for a redraw show.
    rig.params.midiLearnMap.set(7, 5);
    auto& steps = rig.engine.voiceController->autoController->getStepController();
    steps.getStep(1).noteoffset = 7;
    steps.getStep(2).pause = true;
    steps.changed = false;
    rig.engine.parameterChanged(id, value);
    const auto state = stateDigest(rig);
    const auto phrase = phraseDigest(rig);
    return caseKey(id, value) + " " + juce::String::toHexString((juce::int64)state) + " " +
           juce::String::toHexString((juce::int64)phrase);
}

juce::File recordingFile()
{
    return testpaths::dataFolder().getChildFile("engine-parameter-effects.txt");
}
} // namespace

TEST(ParameterEffects, EveryIdAndValueActsAsRecorded)
{
    juce::StringArray records;
    for (const auto& id : everyId())
        for (auto value : caseValues)
            records.add(recordOf(id, value));

    if (const char* flag = std::getenv("QUENDEL_UPDATE_PARAMETER_EFFECTS"); flag != nullptr && *flag == '1')
    {
        ASSERT_TRUE(recordingFile().replaceWithText(
            "# id value state-digest phrase-digest (rewrite with QUENDEL_UPDATE_PARAMETER_EFFECTS=1)\n" +
            records.joinIntoString("\n") + "\n"));
        return;
    }

    juce::StringArray lines;
    recordingFile().readLines(lines);
    std::map<juce::String, juce::String> recorded;
    for (const auto& line : lines)
        if (line.isNotEmpty() && !line.startsWithChar('#'))
        {
            const auto fields = juce::StringArray::fromTokens(line, " ", "");
            ASSERT_EQ(fields.size(), 4) << line;
            recorded[fields[0] + " " + fields[1]] = line;
        }
    ASSERT_EQ(recorded.size(), (size_t)records.size()) << "missing or extra recorded cases";

    int differing = 0;
    for (const auto& record : records)
    {
        const auto key =
            record.upToLastOccurrenceOf(" ", false, false).upToLastOccurrenceOf(" ", false, false);
        const auto it = recorded.find(key);
        ASSERT_NE(it, recorded.end()) << key;
        if (it->second != record)
            ++differing;
        EXPECT_EQ(it->second, record) << "recorded, then now";
    }
    EXPECT_EQ(differing, 0);
}

// The record is a function of the case alone (two engines given the same case agree), and the
// phrase hears what a parameter changes in the sound, on either side.
TEST(ParameterEffects, RecordsAreRepeatableAndHearTheChange)
{
    EXPECT_EQ(recordOf("filtercutoff", 0.3f), recordOf("filtercutoff", 0.3f));
    const auto phraseOf = [](const char* id, float value)
    { return recordOf(id, value).fromLastOccurrenceOf(" ", false, false); };
    const std::pair<const char*, std::pair<float, float>> changes[] = {{"filtercutoff", {0.3f, 1.0f}},
                                                                       {"polymode", {0.0f, 1.0f}},
                                                                       {"arpmode", {0.0f, 3.0f}},
                                                                       {"octavetranspose", {0.5f, 1.0f}},
                                                                       {"arpseqtempo", {0.2f, 0.75f}}};
    for (const auto& [id, values] : changes)
        EXPECT_NE(phraseOf(id, values.first), phraseOf(id, values.second)) << id;
}
