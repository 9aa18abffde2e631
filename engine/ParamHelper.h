#pragma once

#include <juce_core/juce_core.h>

#include "engine/ParamSmoother.h"
#include "engine/SharedValue.h"

#include <atomic>
#include <memory>

class VcoPitchInstability;
class MpeExpressionSource;
class MtsClient;

// The engine's parameter block: every parameter value converted into the form the voices and DSP
// stages use, the engine smoothers and the per-sample values the engine shares with the voices.
// Parameter listeners write the converted fields on whichever thread changed a parameter while
// the audio thread reads them every sample; such fields are SharedValue (relaxed atomics that read
// and write like the plain type). Smoothers, smoothed values and the LFO outputs belong to the
// audio thread alone.
class ParamHelper
{
public:
    explicit ParamHelper(float sampleRate);
    ~ParamHelper();

    // Engine smoothers; times are in samples at 44100 Hz.
    ParamSmoother volumeSmoother;
    ParamSmoother attackSmoother;
    ParamSmoother decaySmoother;
    ParamSmoother sustainSmoother;
    ParamSmoother fmIntensitySmoother;
    ParamSmoother filterKeyboardSmoother;

    // Tempo for the synced LFO and arpeggiator/sequencer rates (BPM), written by the processor.
    SharedValue<float> tempoBpm{120.0f};
    // Engine-wide analogue pitch drift; its output is instabilityValue (semitones).
    std::unique_ptr<VcoPitchInstability> pitchInstability;

    // While nothing sounds the engine rests: it keeps only the LFO and the pitch drift moving. Any
    // thread that changes what the next sample would do otherwise (a parameter, a note, the pedal)
    // calls wakeEngine() after the change; the engine then renders that sample in full.
    void wakeEngine() noexcept { wake.store(true, std::memory_order_release); }
    std::atomic<bool> wake{false};

    // LFO outputs, written once per sample after the voices (audio thread).
    float lfoValue = 0.0f;
    float lfoTriangle = 0.0f;
    float lfoSine = 0.0f;

    SharedValue<float> pitchWheel{0.0f};      // -1..1
    SharedValue<float> octaveTranspose{0.0f}; // -12, 0, +12 semitones
    SharedValue<float> adsrAttack{0.0f};
    SharedValue<float> adsrDecay{0.0f};
    SharedValue<float> adsrSustain{0.0f};
    SharedValue<float> adsrRelease{0.0f};
    // Smoother outputs, written per sample (audio thread).
    float adsrAttackSmoothed = 0.0f;
    float adsrDecaySmoothed = 0.0f;
    float adsrSustainSmoothed = 0.0f;
    float filterKeyboardSmoothed = 0.0f;
    float fmIntensitySmoothed = 0.0f;

    SharedValue<float> filterResonance{0.0f};
    SharedValue<int> subOscMode{0};
    SharedValue<float> dcoRange{0.0f}; // semitones: -24, -12, 0, +12
    SharedValue<bool> filterVolumeCorrection{false};
    SharedValue<bool> filter12dB{false};
    SharedValue<float> filterEnvelopeValue{0.0f};
    SharedValue<float> modulationWheel{0.0f};
    SharedValue<float> dcoLfoValue{0.0f}; // LFO-to-pitch depth, 0..24 semitones
    SharedValue<bool> arpSeqSyncEnabled{false};
    SharedValue<bool> arpEnabled{false};
    SharedValue<bool> seqEnabled{false};
    SharedValue<float> lfoRate{0.0f};
    SharedValue<bool> lfoTrigger{false};
    SharedValue<bool> lfoSync{false};
    SharedValue<float> arpSeqShuffle{0.0f};
    SharedValue<bool> midiLearn{false};
    SharedValue<bool> midiLock{false};
    SharedValue<int> portamentoMode{0}; // 0 "Auto", 1 "Off", 2 "On"
    SharedValue<bool> arpSeqHold{false};
    SharedValue<int> mainSyncMode{0}; // 0 trigger, 1 host, 2 MIDI clock, 3 channel-16 notes
    SharedValue<bool> arpSeqLock{false};
    SharedValue<float> arpSeqTempo{0.0f}; // last value given to setArpRate
    SharedValue<bool> polyMode{false};
    SharedValue<bool> seqRecord{false};
    SharedValue<bool> seqPauseRecord{false};
    SharedValue<bool> adsrDeclick{false};
    SharedValue<bool> vcaMode{false};
    SharedValue<float> portamentoIntensity{0.0f};
    SharedValue<bool> portamentoLinear{false};
    SharedValue<float> velocityVolume{0.0f};
    SharedValue<int> adsrMode{0}; // 0 "LFO", 1 "Gate", 2 "Gate + Trigger"
    SharedValue<bool> fmPulse{false};
    SharedValue<bool> fmSaw{false};
    SharedValue<bool> fmSubOsc{false};
    SharedValue<bool> fmNoise{false};
    SharedValue<bool> dcoLfoValueSnap{false};
    SharedValue<float> volume{0.0f};
    SharedValue<float> filterCutoff{0.0f};
    SharedValue<float> fmIntensity{0.0f};
    SharedValue<float> filterKeyboard{0.0f};
    SharedValue<float> dcoPwmValue{0.0f};
    SharedValue<bool> filterEnvelopeFullRange{false};
    SharedValue<float> filterModulation{0.0f};
    SharedValue<float> benderFilter{0.0f};
    SharedValue<float> benderDco{0.0f};
    SharedValue<float> benderModulation{0.0f};
    SharedValue<float> masterFineTune{0.0f};
    SharedValue<int> dcoPwmMode{0}; // 0 "Envelope", 1 "Manual", 2 "LFO"
    SharedValue<bool> whiteNoiseEnabled{false};
    SharedValue<float> pulseVolume{0.0f};
    SharedValue<float> sawVolume{0.0f};
    SharedValue<float> noiseVolume{0.0f};
    SharedValue<float> distortionAmount{0.0f};
    SharedValue<float> subOscVolume{0.0f};
    SharedValue<bool> noiseFloor{false};
    SharedValue<float> velocityEnvelope{0.0f};
    SharedValue<bool> engineOff{false};
    SharedValue<bool> mpeEnabled{false};

    // Tuning: pitch in semitones per MIDI note (identity at construction). Written by the state
    // reader and the tuning menu.
    SharedValue<float> noteToPitch[128];
    SharedValue<bool> mtsActive{false};
    // The loaded tuning's name. A state restore may set it on a host thread while the editor's timer
    // reads it, so it is only reached through these two, behind a lock the audio thread never takes.
    // Setting a name also forgets an unread tuning file: a tuning has been set since.
    juce::String getTuningName() const;
    void setTuningName(const juce::String& name);
    // The name of the last tuning file that could not be read, whose load left the tuning as it was;
    // empty when none. Behind the same lock as the name.
    juce::String getUnreadTuningFile() const;
    void setUnreadTuningFile(const juce::String& fileName);
    SharedValue<bool> tuningLocked{false};
    // Registered at construction, deregistered when the block is deleted.
    MtsClient* mtsClient = nullptr;
    // Set by the processor once the MPE input exists; null before.
    MpeExpressionSource* mpeProcessor = nullptr;

private:
    mutable juce::CriticalSection tuningNameLock;
    juce::String tuningName;
    juce::String unreadTuningFile;

    JUCE_DECLARE_NON_COPYABLE(ParamHelper)
};
