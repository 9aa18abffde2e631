/*
 * Declares the binding of StateDocumentTarget to a running ZarnCore; every override forwards to
 * the core's own stores. The class holds nothing but the reference to the core, so reading or
 * writing a document through it always works on live processor state, never on a copy.
 */
#pragma once

#include "processor/StateDocumentTarget.h"

// Forward declaration, so that including this header does not pull in the processor's header.
class ZarnCore;

// The preset document's view of a running processor: its parameter registry, the engine's step
// store, tuning table and lock mirrors, and the MPE settings.
class StateDocumentCore : public StateDocumentTarget
{
public:
    // Keeps a reference and takes no ownership, so the processor must outlive this object.
    explicit StateDocumentCore(ZarnCore& processor) : core(processor) {}

    juce::Array<juce::AudioProcessorParameter*> getHostParameters() override;
    juce::RangedAudioParameter* findParameter(const juce::String& id) override;

    juce::String getProgramName() override;
    void setProgramName(const juce::String& name) override;
    juce::String getProgramPath() override;
    void setProgramPath(const juce::String& path) override;
    juce::String getProgramCategory() override;
    void setProgramCategory(const juce::String& category) override;
    PresetData getPresetData() override;
    void setPresetData(const PresetData& data) override;

    int getMidiMapEntry(int controller) override;
    void setMidiMapEntry(int controller, int parameterIndex) override;

    bool isMidiLocked() override;
    bool isArpSeqLocked() override;
    bool isTuningLocked() override;
    bool isMpeSettingsLocked() override;

    int getNumberOfSteps() override;
    void setNumberOfSteps(int count) override;
    Step getStep(int index) override;
    void setStep(int index, const Step& step) override;
    void markStepsChanged() override;

    float getTuning(int note) override;
    void setTuning(int note, float semitones) override;
    juce::String getTuningName() override;
    void setTuningName(const juce::String& name) override;

    MpeSettings getMpeSettings() override;
    void setMpeSettings(const MpeSettings& settings) override;
    void sendMpeSettingsChanged() override;

    void programApplied() override;
    void documentApplied() override;

private:
    // A reference member, so the object cannot be re-bound to another processor, and its copy
    // assignment is deleted.
    ZarnCore& core;
};
