#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/api/PresetData.h"
#include "processor/StateDocumentWriter.h"

// Everything the preset document reads and writes, as the state reader and writer see it. The
// processor binds it to its parameter registry, step store, tuning table and MPE settings; tests
// bind it to plain stores.
class StateDocumentTarget
{
public:
    using Step = StateDocumentWriter::Step;
    using MpeSettings = StateDocumentWriter::MpeSettings;

    static constexpr int numSteps = StateDocumentWriter::numSteps;
    static constexpr int numTuningEntries = StateDocumentWriter::numTuningEntries;
    static constexpr int numMidiMapSlots = StateDocumentWriter::numMidiMapSlots;
    // Creation indices of learnable parameters: 1..76 (0 means "not mapped").
    static constexpr int maxParameterIndex = 76;

    virtual ~StateDocumentTarget() = default;

    // The host parameters in creation order (the processor's parameter list).
    virtual juce::Array<juce::AudioProcessorParameter*> getHostParameters() = 0;
    virtual juce::RangedAudioParameter* findParameter(const juce::String& id) = 0;

    virtual juce::String getProgramName() = 0;
    virtual void setProgramName(const juce::String& name) = 0;
    virtual juce::String getProgramPath() = 0;
    virtual void setProgramPath(const juce::String& path) = 0;
    virtual juce::String getProgramCategory() = 0;
    virtual void setProgramCategory(const juce::String& category) = 0;
    virtual PresetData getPresetData() = 0;
    virtual void setPresetData(const PresetData& data) = 0;

    // MIDI controller (0..255) -> parameter creation index, 0 for none.
    virtual int getMidiMapEntry(int controller) = 0;
    virtual void setMidiMapEntry(int controller, int parameterIndex) = 0;

    // The engine's mirrors of "midilock" and "arpseqlock", the tuning lock and the MPE panel's lock.
    virtual bool isMidiLocked() = 0;
    virtual bool isArpSeqLocked() = 0;
    virtual bool isTuningLocked() = 0;
    virtual bool isMpeSettingsLocked() = 0;

    virtual int getNumberOfSteps() = 0;
    virtual void setNumberOfSteps(int count) = 0;
    virtual Step getStep(int index) = 0;
    virtual void setStep(int index, const Step& step) = 0;
    virtual void markStepsChanged() = 0;

    virtual float getTuning(int note) = 0;
    virtual void setTuning(int note, float semitones) = 0;
    virtual juce::String getTuningName() = 0;
    virtual void setTuningName(const juce::String& name) = 0;

    virtual MpeSettings getMpeSettings() = 0;
    virtual void setMpeSettings(const MpeSettings& settings) = 0;
    // Tells the MPE settings panel that the settings were replaced ("StateChanged").
    virtual void sendMpeSettingsChanged() = 0;

    // The processor's setCurrentProgram(0) and its change message after a document was applied.
    virtual void programApplied() = 0;
    virtual void documentApplied() = 0;
};
