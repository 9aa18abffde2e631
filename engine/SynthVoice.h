#pragma once

#include "engine/Adsr.h"
#include "engine/DcBlocker.h"
#include "engine/ParamSmoother.h"
#include "engine/PortamentoState.h"
#include "engine/Vco.h"
#include "engine/VoiceFilter.h"
#include "processor/api/MpeNoteState.h"

#include <memory>

class ParamHelper;
struct MidiOutputProcessor;

// One monophonic voice: oscillators, oversampled ladder filter, filter and amp envelopes,
// portamento, DC blocker and output gain. It reports the notes it starts and stops to the shared
// MIDI output. Audio thread only; every call renders or changes exactly one voice.
class SynthVoice
{
public:
    SynthVoice(float sampleRate, ParamHelper& params, int index, MidiOutputProcessor& midiOut);
    ~SynthVoice();

    void setSampleRate(float sampleRate);

    // Starts or continues a note. note: the note to sound; baseNote: the key whose expression
    // record the voice follows; velocity 0..1, or keepVelocity to continue with the voice's own;
    // slide and slideAdsr govern the NEXT note-on: glide into it, and do not retrigger the
    // envelopes for it.
    // Starts a note. A voice whose state holds a value that is not finite (from an input that
    // slipped past every guard) first goes back to rest, so a fault lasts until the next note at
    // the latest.
    void setNoteOn(int note, int baseNote, bool slide, float velocity, bool slideAdsr);
    static constexpr float keepVelocity = -1.0f;

    // Closes the gate and reports the note-off; does nothing when the gate is already closed.
    void releaseNote();

    // Renders one sample, adds it to *left and *right and returns whether the voice is held
    // (key down or sustain pedal).
    bool process(float* left, float* right);

    // Renders one sample of several voices, their filters side by side in vector lanes; the
    // result is exactly that of calling process() on each voice in turn. held (optional, count
    // entries) receives what process() would return for each voice. filterLanes (optional) keeps
    // the filters' state in lane order between samples: pass the same one sample after sample.
    static void processVoices(SynthVoice* const* voices, int count, float* left, float* right,
                              bool* held = nullptr, FilterLanes::Residence* filterLanes = nullptr);

    // Filters one base-rate sample in place.
    void processFilter(float* sample);

    bool isIdle() const noexcept { return ampEnvelope.state == Adsr::idle; }

    // One sample of a voice that renders alone, as process() renders it, in pieces run in this
    // order: beginAloneModulation (envelopes before the filter, glide, pitch), beginAloneOscillators,
    // beginAloneControls (the filter's controls), finishGains (the amp envelope and gain, which do
    // not wait for the filter), the filter (when `filtered`) and finishOutput. The pieces of the
    // voice's next sample up to finishGains read nothing that the filter or finishOutput write, so
    // they may run before those, beside the filter's chain of dependent steps.
    struct AloneSample
    {
        float input = 0.0f;
        VoiceFilter::Controls controls;
        float pitch = 0.0f;
        float oscillatorEnvelope = 0.0f;
        float gain = 0.0f;
        double amp = 0.0;
        bool filtered = false;
        bool sounding = false;
    };
    void beginAloneModulation(AloneSample& sample);
    void beginAloneOscillators(AloneSample& sample);
    void beginAloneControls(AloneSample& sample);
    void finishGains(AloneSample& sample);
    void finishOutput(const AloneSample& sample, float filtered, float* left, float* right);

    // Past its tail with its envelopes at rest: a sample of this voice would output nothing and
    // leave every state a later note reads as it is, so callers may leave the voice out entirely.
    bool isSilent() const noexcept
    {
        return ampEnvelope.state == Adsr::idle && samplesSinceEnd >= tailLength &&
               filterEnvelope.value == 0.0 && filterEnvelopeValue == 0.0f;
    }

    ParamSmoother cutoffSmoother{1000.0f, 44100.0f};
    ParamSmoother gainSmoother{4.0f, 44100.0f};
    ParamSmoother bendSmoother{1000.0f, 44100.0f};
    ParamSmoother retuneSmoother{1000.0f, 44100.0f};
    DcBlocker dcBlocker;
    bool gateOn = false;
    bool sustainHeld = false; // written by the MIDI dispatch while the pedal holds the voice
    Vco vco;
    Adsr ampEnvelope;
    Adsr filterEnvelope;
    PortamentoState portamento;
    std::unique_ptr<VoiceFilter> filter;
    float notePitch = 0.0f; // semitones, before retuning and glide
    int samplesSinceEnd = 0;
    int tailLength = 0;
    int portamentoMode = 0; // 0 "Auto", 1 "Off", 2 "On", taken at note-on
    float velocity = 0.0f;
    float pitchFactor = 1.0f;
    float attackFactor = 1.0f;
    float decayFactor = 1.0f;
    float filterEnvelopeAmount = 0.0f;
    MidiOutputProcessor& midiOut;
    ParamHelper& params;
    bool lfoGateClosed = false; // set by the voice pool in "LFO" envelope mode, cleared by note-on
    float currentPitch = 60.0f; // after glide, transposition and vibrato; the filter tracks it
    bool resetGain = false;
    bool slide = false;
    bool slideAdsr = false;
    MpeNoteState* mpeState = &neutralExpression;
    int note = 60;

private:
    // The smoothed expression of the voice's key (MPE), as the voice uses it.
    struct Expression
    {
        float pressure = 0.0f;
        float timbre = 0.0f;
        float noteBend = 0.0f;
        float masterBend = 0.0f;
    };
    Expression readExpression() const noexcept;
    void recoverFromFault() noexcept;
    float retuningFor(int noteNumber) const noexcept;
    float pitchForNote(int noteNumber) const noexcept;

    float crossfade1() const noexcept;
    float crossfade2() const noexcept;
    float bendTarget(const Expression& expression) const noexcept;
    float cutoffTarget(const Expression& expression) const noexcept;

    // One sample in two halves around the filter, so that several voices' filters can run
    // together: the oscillators and the filter's controls, then DC blocker, gain and amp envelope.
    enum class Stage
    {
        silent,   // idle, tail over: nothing to filter
        tail,     // idle, the filter runs on the oscillators and the result is dropped
        sounding, // the filtered sample goes on to the output
    };
    Stage beginSample(float& filterInput, VoiceFilter::Controls& controls);
    void finishSample(float filtered, float* left, float* right);
    // What both ways of rendering a sample share (defined inline in SynthVoice.cpp).
    Stage stepModulation(float& pitch, float& oscillatorEnvelope);
    void stepGains(double& amp, float& gain);
    void filterControls(VoiceFilter::Controls& controls);

    // The record a voice follows while MPE is not attached (and for keys outside 0..127): it stays
    // neutral however often it is stepped.
    MpeNoteState neutralExpression;
    Expression expression;
    float filterEnvelopeValue = 0.0f; // this sample's filter envelope, for the filter's controls
    bool sampleGate = false;          // this sample's envelope gate
    bool sampleVcaEnvelope = false;   // this sample's VCA mode
};
