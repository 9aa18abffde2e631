#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/api/AudioProcessorDummy.h"
#include "processor/api/IEngineParameters.h"
#include "processor/api/MidiLearnMap.h"
#include "processor/api/PresetSelectorInterface.h"
#include "processor/api/RateText.h"
#include "processor/api/ZarnConstants.h"

#include <memory>
#include <vector>

namespace enginetest
{
// One parameter as the engine sees it: a float from 0 to `maximum`, starting at `defaultValue`.
struct ParameterRow
{
    // A reference to the id constant, so the constant must outlive the table; the table only ever
    // binds it to the named constants below.
    const juce::String& id;
    float maximum;
    float defaultValue;
};

// Every parameter in creation order (the index is the creation index); the last two live on the
// no-host tree. The processor's tests check this table against the real registry, so the engine's
// tests start from the same defaults as the plug-in.
inline const std::vector<ParameterRow>& parameterRows()
{
    // Built once on the first call and shared by every registry built afterwards.
    static const std::vector<ParameterRow> rows{
        {paramModulation, 1.0f, 0.0f},
        {paramVolume, 1.0f, 0.5f},
        {paramMasterFineTune, 1.0f, 0.5f},
        {paramOctaveTranspose, 1.0f, 0.6f},
        {paramPortamentoMode, 1.0f, 0.6f},
        {paramPortamentoIntensity, 1.0f, 0.0f},
        {paramMidiLearn, 1.0f, 0.0f},
        {paramMidiLearnDelete, 1.0f, 0.0f},
        {paramPolymode, 1.0f, 0.0f},
        {paramPanic, 1.0f, 0.0f},
        {paramLfoRate, 1.0f, 0.5f},
        {paramLfoWaveform, 1.0f, 0.0f},
        {paramLfoTrigger, 1.0f, 0.0f},
        {paramLfoSync, 1.0f, 0.0f},
        {paramLfoInverted, 1.0f, 0.0f},
        {paramDcoLfoValue, 1.0f, 0.0f},
        {paramDcoPwmValue, 1.0f, 0.0f},
        {paramDcoPwmMode, 1.0f, 0.0f},
        {paramDcoRange, 1.0f, 0.3f},
        {paramDcoLfoValueSnap, 1.0f, 0.0f},
        {paramPulseVolume, 1.0f, 0.0f},
        {paramSawVolume, 1.0f, 1.0f},
        {paramSubOscVolume, 1.0f, 1.0f},
        {paramSubOscMode, 1.0f, 0.0f},
        {paramNoiseVolume, 1.0f, 0.0f},
        {paramWhiteNoiseEnabled, 1.0f, 0.0f},
        {paramFilterCutoff, 1.0f, 1.0f},
        {paramFilterResonance, 1.0f, 0.0f},
        {paramFilterEnvelopeValue, 1.0f, 0.0f},
        {paramFilterModulationValue, 1.0f, 0.0f},
        {paramFilterKeyboardValue, 1.0f, 1.0f},
        {paramFilterEnvelopeValueFullRange, 1.0f, 0.0f},
        {paramFilterVolumeCorrection, 1.0f, 0.0f},
        {paramVcaMode, 1.0f, 0.0f},
        {paramAdsrMode, 1.0f, 1.0f},
        {paramAdsrAttack, 1.0f, 0.0f},
        {paramAdsrDecay, 1.0f, 0.5f},
        {paramAdsrSustain, 1.0f, 0.0f},
        {paramAdsrRelease, 1.0f, 0.0f},
        {paramControlBenderFilter, 1.0f, 0.0f},
        {paramControlBenderDco, 1.0f, 0.0f},
        {paramControlBenderModulation, 1.0f, 0.0f},
        {paramControlVelocityVolume, 1.0f, 0.0f},
        {paramControlVelocityEnvelope, 1.0f, 0.0f},
        {paramArpSeqLock, 1.0f, 0.0f},
        {paramArpSeqHold, 1.0f, 0.0f},
        {paramArpSeqSyncEnabled, 1.0f, 1.0f},
        {paramArpSeqTempo, 1.0f, 0.3f},
        {paramArpSeqLength, 1.0f, 1.0f / 6.0f},
        {paramArpEnabled, 1.0f, 0.0f},
        {paramArpMode, 6.0f, 0.0f},
        {paramArpSeqSyncMode, 3.0f, 0.0f},
        {paramSeqEnabled, 1.0f, 0.0f},
        {paramSeqRecord, 1.0f, 0.0f},
        {paramPortamentoLinear, 1.0f, 0.0f},
        {paramResetSeq, 1.0f, 0.0f},
        {paramMainSyncMode, 3.0f, 0.0f},
        {paramAdsrDeclick, 1.0f, 0.0f},
        {paramLoadSequencerPreset, 1.0f, 0.0f},
        {paramArpSeqShuffle, 1.0f, 0.0f},
        {paramNoiseFloor, 1.0f, 0.0f},
        {paramFmPulse, 1.0f, 0.0f},
        {paramFmSaw, 1.0f, 0.0f},
        {paramFmSubOsc, 1.0f, 0.0f},
        {paramFmNoise, 1.0f, 0.0f},
        {paramFmIntensity, 1.0f, 0.0f},
        {paramSeqPauseRecord, 1.0f, 0.0f},
        {paramEngineOff, 1.0f, 0.0f},
        {paramPresetUp, 1.0f, 0.0f},
        {paramPresetDown, 1.0f, 0.0f},
        {paramMidiLock, 1.0f, 0.0f},
        {paramMpeEnabled, 1.0f, 0.0f},
        {paramMtsEnabled, 1.0f, 0.0f},
        {paramDistortionAmount, 1.0f, 0.0f},
        {paramFilter12dB, 1.0f, 0.0f},
        {paramPitchWheel, 1.0f, 0.5f},
        {paramModulationWheel, 1.0f, 0.0f},
    };
    // Rows from index numHostParameters on (the pitch and modulation wheels) go to the no-host
    // tree.
    return rows;
}

// Indices 0 to 74 belong to the host tree; every later index belongs to the no-host tree, and both
// forEachParameter and the constructor split on this value.
inline constexpr int numHostParameters = 75;

// The parameter registry the engine talks to, built from parameterRows() on two real framework
// trees, so that a value set on a parameter reaches the engine the way the host's and the editor's
// changes do.
class EngineParametersDouble : public IEngineParameters
{
public:
    EngineParametersDouble()
    {
        const auto& rows = parameterRows();
        for (int index = 0; index < (int)rows.size(); ++index)
        {
            const auto& row = rows[(size_t)index];
            // The range starts at 0 and ends at the row's maximum, so set() in the fixture
            // normalises by that maximum. For example, setting paramArpMode to 3 stores 3 / 6 =
            // 0.5.
            auto parameter = std::make_unique<juce::AudioParameterFloat>(
                juce::ParameterID{row.id, 1}, row.id, juce::NormalisableRange<float>(0.0f, row.maximum),
                row.defaultValue);
            // The raw pointers are taken before ownership moves into a layout. They stay valid
            // because each value tree state keeps its parameters alive for its own lifetime.
            parameterMap.set(row.id, parameter.get());
            byIndex.set(index, parameter.get());
            indexById.set(row.id, index);
            (index < numHostParameters ? hostLayout : noHostLayout).add(std::move(parameter));
        }
        // Each tree is built only after the loop has filled its layout, and the move leaves that
        // layout empty.
        hostTree = std::make_unique<juce::AudioProcessorValueTreeState>(hostCarrier, nullptr, "host",
                                                                        std::move(hostLayout));
        noHostTree = std::make_unique<juce::AudioProcessorValueTreeState>(noHostCarrier, nullptr, "nohost",
                                                                          std::move(noHostLayout));
    }

    // JUCE's HashMap returns a default value for a missing key, so an unknown id gives nullptr
    // here.
    juce::RangedAudioParameter* getParameter(const juce::String& id) { return parameterMap[id]; }

    void forEachParameter(const ParameterVisitor& visit) override
    {
        for (juce::HashMap<juce::String, juce::RangedAudioParameter*>::Iterator it(parameterMap); it.next();)
        {
            const auto id = it.getKey();
            // Each id is paired with the tree that owns it, chosen by its creation index.
            visit(id, indexById[id] < numHostParameters ? *hostTree : *noHostTree);
        }
    }

    float getValue(const juce::String& id) const override
    {
        auto* parameter = parameterMap[id];
        // Returns the normalised 0..1 value, and 0 for an unknown id.
        return parameter != nullptr ? parameter->getValue() : 0.0f;
    }
    int getParameterIndex(const juce::String& id) const override
    {
        // The contains check matters: the map's default for a missing key is 0, which is
        // paramModulation's real index, so unknown ids need an explicit -1.
        return indexById.contains(id) ? indexById[id] : -1;
    }
    // An index with no parameter gives nullptr through the map's default value.
    juce::RangedAudioParameter* getParameterByIndex(int index) const override { return byIndex[index]; }
    RateText& getLfoRateText() override { return lfoRateText; }
    RateText& getArpSeqRateText() override { return arpSeqRateText; }
    // Only the learn map is cleared; the parameters keep their values.
    void clearMidiLearn() override { midiLearnMap.clear(); }

    RateText lfoRateText;
    RateText arpSeqRateText;
    MidiLearnMap midiLearnMap;

private:
    // The same slot count as the registry's maps, so that both iterate in the same order.
    juce::HashMap<juce::String, juce::RangedAudioParameter*> parameterMap{101};
    juce::HashMap<int, juce::RangedAudioParameter*> byIndex{101};
    juce::HashMap<juce::String, int> indexById{101};
    juce::AudioProcessorValueTreeState::ParameterLayout hostLayout, noHostLayout;
    // Each value tree state needs its own processor to attach to.
    AudioProcessorDummy hostCarrier, noHostCarrier;
    // Declared after the carriers, so the trees are destroyed before the processors they are
    // attached to.
    std::unique_ptr<juce::AudioProcessorValueTreeState> hostTree, noHostTree;
};

// Records preset loads and the preset steps the engine asks for.
class RecordingPresetSelector : public PresetSelectorInterface
{
public:
    // The remaining overrides do nothing, and the getters return empty strings or false, so
    // nothing outside the tests touches files or presets.
    void loadPreset(juce::String) override {}
    void savePreset(juce::String) override {}
    juce::String getProgramFullPath() override { return {}; }
    juce::String getProgramNameInternal() override { return {}; }
    void setProgramFullPath(juce::String) override {}
    void setProgramNameInternal(juce::String) override {}
    juce::String getDefaultPresetDirectory() override { return {}; }
    bool loadPresetByFile(juce::File, bool, bool) override { return false; }
    juce::String getCurrentProgramStateInformationAsXml(juce::String) override { return {}; }

    // The step function handed to the engine: it records the step on the selector it is given.
    static bool step(int delta, PresetSelectorInterface& loader)
    {
        // The engine is built with the fixture's RecordingPresetSelector, so the cast matches the
        // object it receives.
        static_cast<RecordingPresetSelector&>(loader).steps.push_back(delta);
        // Always reports success, so the engine acts as if every step loaded a preset.
        return true;
    }

    // The deltas in the order the engine asked for them, for example {1, -1} for one step up
    // followed by one step down.
    std::vector<int> steps;
};
} // namespace enginetest
