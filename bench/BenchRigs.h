// The set-ups the benchmarks and the instruction-count program share, so that the times and the
// instruction counts printed side by side describe the same work.

#pragma once

#include "engine/ParamHelper.h"
#include "engine/SynthEngine.h"
#include "engine/SynthVoice.h"
#include "engine/VoiceController.h"
#include "processor/api/AudioProcessorDummy.h"
#include "processor/api/MidiOutputProcessor.h"
#include "processor/Params.h"
#include "processor/PresetSelector.h"
#include "processor/api/PresetSelectorInterface.h"
#include "processor/api/ZarnConstants.h"

#include <xmmintrin.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace benchrig
{
// The processor runs the engine with denormals flushed; so do the measurements.
inline void flushDenormals()
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
}

// A full sound: pulse with manual PWM, saw, sub-oscillator and noise, filter with resonance and
// envelope, envelope VCA, vibrato from the modulation wheel.
inline void setBusySound(ParamHelper& p)
{
    p.pulseVolume = 0.8f;
    p.sawVolume = 0.7f;
    p.subOscVolume = 0.5f;
    p.noiseVolume = 0.1f;
    p.dcoPwmValue = 0.4f;
    p.dcoPwmMode = 1;
    p.subOscMode = 0; // "-2 Oct/50%PW": two sub pulses
    p.masterFineTune = 0.5f;
    p.filterCutoff = 0.55f;
    p.filterResonance = 0.5f;
    p.filterEnvelopeValue = 0.3f;
    p.velocityEnvelope = 0.2f;
    p.filterKeyboardSmoothed = 0.5f;
    p.vcaMode = true;
    p.adsrAttackSmoothed = 0.01f;
    p.adsrDecaySmoothed = 0.3f;
    p.adsrSustainSmoothed = 0.6f;
    p.adsrRelease = 0.2f;
    p.velocityVolume = 0.5f;
    p.modulationWheel = 0.2f;
    p.benderModulation = 0.5f;
    p.lfoSine = 0.3f;
    p.portamentoMode = 1;
}

// Voices on their own, holding notes four semitones apart from C3 up, with the busy sound.
struct HeldVoices
{
    HeldVoices(float rate, int count) : params(rate)
    {
        setBusySound(params);
        for (int i = 0; i < count; ++i)
        {
            voices.push_back(std::make_unique<SynthVoice>(rate, params, i, midi));
            voices.back()->setNoteOn(48 + 4 * i, 48 + 4 * i, false, 0.8f, false);
            pointers.push_back(voices.back().get());
        }
    }

    // sideBySide renders the voices together with their filters in vector lanes, as the engine
    // does (same result); otherwise one after another. Returns the last left sample.
    float render(int samples, bool sideBySide)
    {
        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < samples; ++i)
        {
            if (sideBySide)
                SynthVoice::processVoices(pointers.data(), (int)pointers.size(), &left, &right, nullptr,
                                          &filterLanes);
            else
                for (auto& voice : voices)
                    voice->process(&left, &right);
        }
        midi.buffer.clear();
        return left;
    }

    ParamHelper params;
    MidiOutputProcessor midi;
    std::vector<std::unique_ptr<SynthVoice>> voices;
    std::vector<SynthVoice*> pointers;
    FilterLanes::Residence filterLanes; // declared last: hands the state back before the voices go
};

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
    bool loadPresetByFile(juce::File, bool, bool) override { return false; }
    juce::String getCurrentProgramStateInformationAsXml(juce::String) override { return {}; }
};

// An engine at 48 kHz on its own parameter registry (a silent processor carries it), every
// parameter at its default.
struct EngineRig
{
    static constexpr float sampleRate = 48000.0f;

    EngineRig() : params(processor), engine(sampleRate, params, presets, &PresetSelector::nextPreset, midiOut)
    {
        engine.attachToParameters();
    }

    void set(const juce::String& id, float plainValue)
    {
        if (auto* parameter = params.getParameter(id))
            parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    }

    void press(int note) { engine.voiceController->setNoteOn(1, note, 0.8f); }

    // Returns a sum of the left samples, so that the work cannot be optimised away.
    float render(int samples)
    {
        // As the processor renders: runs up to the end of the block.
        float sum = 0.0f;
        constexpr int chunk = 256;
        float left[chunk], right[chunk];
        for (int done = 0; done < samples;)
        {
            const int length = std::min(chunk, samples - done);
            for (int i = 0; i < length;)
            {
                const int rendered = engine.processRun(left + i, right + i, length - i);
                midiOut.samplePosition += rendered;
                i += rendered;
            }
            for (int i = 0; i < length; ++i)
                sum += left[i];
            done += length;
        }
        midiOut.buffer.clear();
        midiOut.samplePosition = 0;
        return sum;
    }

    // No note played: 0.5 s from start-up, so that the settings' smoothers have glided in from
    // zero (about 0.2 s at the default settings).
    void settleWithoutNotes() { render(24000); }

    // The chord of holdSixVoices with distortion 0.6, released, then 1 s for the tails to end and
    // the distortion to decay: silence after playing.
    void silenceAfterChord()
    {
        holdSixVoices(0.6f);
        for (int note : {48, 52, 55, 59, 62, 66})
            engine.voiceController->setNoteOff(note);
        render(48000);
    }

    // The arpeggiator and the sequencer both on (mono, their side plays), four keys arpeggiated
    // for 0.5 s, released, then 1 s for the tails to end: a player preset waiting for keys.
    void silenceAfterArpeggio()
    {
        set(paramPolymode, 0.0f);
        set(paramArpEnabled, 1.0f);
        set(paramSeqEnabled, 1.0f);
        render(16);
        for (int note : {48, 55, 60, 64})
            press(note);
        render(24000);
        for (int note : {48, 55, 60, 64})
            engine.voiceController->setNoteOff(note);
        render(48000);
    }

    // Six poly voices holding a chord at full sustain, settled for 0.1 s.
    void holdSixVoices(float distortion) { holdVoices(6, distortion); }

    // The first `count` notes of that chord held by poly voices (count 1 to 6), or, with count 0,
    // its lowest note held in mono mode; full sustain, settled for 0.1 s.
    void holdVoices(int count, float distortion = 0.0f)
    {
        set(paramPolymode, count > 0 ? 1.0f : 0.0f);
        set(paramAdsrSustain, 1.0f);
        set(paramDistortionAmount, distortion);
        render(16);
        const int chord[] = {48, 52, 55, 59, 62, 66};
        for (int i = 0; i < (count > 0 ? count : 1); ++i)
            press(chord[i]);
        render(4800);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    AudioProcessorDummy processor;
    Params params;
    NoPresets presets;
    MidiOutputProcessor midiOut;
    SynthEngine engine;
};
} // namespace benchrig
