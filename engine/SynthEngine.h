#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/EngineParameterTable.h"
#include "engine/SynthVoice.h"
#include "engine/VoiceController.h"
#include "engine/ZarnDistortion.h"
#include "processor/api/PresetStepping.h"

#include <array>
#include <atomic>
#include <memory>

class IEngineParameters;
class ParamHelper;
class LfoHandler;
class ManualVoiceController;
class VcoPitchInstability;
struct MidiOutputProcessor;

// The synthesizer. It listens to every parameter and converts each change into its parameter
// block, renders one mono sample per call of process (manual voices or arpeggiator/sequencer
// voices, distortion, LFO, master volume), and steps to the neighbouring preset within 20 ms after
// "presetup" or "presetdown" is set to 1.
//
// parameterChanged runs on whichever thread changed a parameter. Plain values go straight into the
// parameter block (atomic fields); everything that would touch the voices, key lists, arpeggio
// order or step position from another thread becomes a request that the audio thread carries out
// at its next sample.
class SynthEngine : public juce::AudioProcessorValueTreeState::Listener, public juce::Timer
{
public:
    // The rates the engine is made for. Below about 6 kHz the ladder filter (its cutoff reaches
    // (1.5 x rate + 1000) / 4 of the 4x oversampled rate) and the oscillators near their Nyquist
    // limit run wild (peaks in the thousands at 5 kHz, hundreds at 10 Hz), and near zero the pitch
    // drift's phase steps grow past what a float can wrap, so it loops for good; 768 kHz (16 x
    // 48 kHz) is the highest rate hosts offer, and the 8x oversampled distortion and the slowest
    // LFO's phase steps are not made for more. At a rate outside the range the engine renders
    // silence, every part set up for the nearest supported rate.
    static constexpr float minSampleRate = 8000.0f;
    static constexpr float maxSampleRate = 768000.0f;
    static bool isSupportedRate(float rate) noexcept
    {
        return rate >= minSampleRate && rate <= maxSampleRate;
    }
    // The rate the engine's parts are set up for: <= 0 (or not a number) counts as 44100, the rest
    // is held inside the supported range.
    static float nearestSupportedRate(float rate) noexcept;

    // Builds the whole engine graph at the given rate (<= 0 counts as 44100). The voices report
    // their notes into midiOut. Listener registration is separate (attachToParameters).
    SynthEngine(float sampleRate, IEngineParameters& params, PresetSelectorInterface& presetSelector,
                PresetStepFunction stepPreset, MidiOutputProcessor& midiOut);
    ~SynthEngine() override;

    void parameterChanged(const juce::String& id, float value) override;
    void timerCallback() override;

    // Renders one sample; left and right arrive as 0 and leave holding the same value.
    void process(float* left, float* right)
    {
        if (!rateSupported)
            return;
        // A resting sample is kept apart from the full one, so that it pays for none of the full
        // sample's set-up.
        if (resting && restSample(left, right))
            return;
        renderSample(left, right);
    }
    // Renders at least one and at most `count` samples into left and right (as many calls of
    // process would, each sample written to both) and returns how many. While one voice of the
    // manual side sounds alone and nothing wakes the engine, it renders on, the next sample's
    // voice work begun while the filter still works on the sample before. The caller dispatches
    // nothing within the samples rendered: give it the samples up to the next event.
    int processRun(float* left, float* right, int count);
    // Applies a new rate (a rate <= 0 counts as 44100; outside the supported range the engine is
    // silent). Audio thread or construction.
    void setSampleRate(float sampleRate);
    // The arpeggiator and sequencer rate from the normalised "arpseqtempo" value; publishes the
    // rate text. Any thread.
    void setArpRate(float value);
    // Restarts the LFO for a note-on while "lfotrigger" is on (audio thread).
    void retriggerLfo();

    // Any thread, after a restored state: while nothing sounds, the engine's smoothers take their
    // parameters' values at the next block instead of gliding to them, so the first note after a
    // restore sounds the same however many samples the host renders before it.
    void requestSmootherSettle() noexcept;
    // Audio thread, at the top of every block before its events: carries out what other threads
    // asked for since (voice resets, the number of voices).
    void beginBlock() noexcept;
    // Audio thread, before a block's events and after a new rate: carries out a settle requested
    // since.
    void applyPendingSmootherSettle() noexcept;
    // Audio thread, at the end of every block.
    void endBlock() noexcept;

    // Registers the engine on the tree that holds each parameter (the wheels on the no-host tree)
    // and replays every current value into parameterChanged, in the registry's id-map order.
    void attachToParameters();

    // The MIDI-learn target: the creation index of the parameter changed last, -1 before any change
    // or after a change of an id that names no parameter. Written at the end of every
    // parameterChanged, read by the MIDI dispatch; an int, so no text crosses threads.
    int getLastChangedParameterIndex() const noexcept
    {
        return lastChangedParameterIndex.load(std::memory_order_acquire);
    }
    // The id of that parameter, or "" when there is none (not for the audio thread).
    juce::String getLastChangedParameterId() const;

    ZarnDistortion distortion;
    std::unique_ptr<ParamHelper> paramHelper;
    std::unique_ptr<VoiceController> voiceController;
    std::unique_ptr<LfoHandler> lfoHandler;
    bool presetStepBusy = false;
    // "presetup"/"presetdown" set to 1. A VST3 host delivers parameter changes on the audio thread,
    // where starting a timer would take the framework's timer lock, so the change only raises this
    // flag; the engine's 20 ms timer on the message thread carries the step out and clears it.
    std::atomic<bool> presetStepRequested{false};
    bool pauseRecordLatch = false;
    std::atomic<int> presetStepDirection{-1};
    IEngineParameters* params = nullptr;
    PresetSelectorInterface* presetSelector = nullptr;
    PresetStepFunction presetStep = nullptr;

private:
    void updateFilterEnvelopeValue(float envelopeValue, bool fullRange);
    void updateDcoLfoValue(float value);
    void updateLfoRate();
    void consumeIdlePlayerResets();
    bool mayStartResting(bool manualSidePlays) const noexcept;
    // A sample of the rest, unless something woke the engine (then false, and nothing done).
    bool restSample(float* left, float* right) noexcept;
    void renderSample(float* left, float* right);
    // Shared by renderSample and the lone samples' pieces.
    void stepSmoothers() noexcept;
    float distort(float voices) noexcept;
    // The pieces of renderSample for a sample that nothing woke, the manual side rendering one
    // voice alone: beginLoneSample (null, and nothing done, for any other sample), the voice's
    // oscillators and filter controls, finishLoneGains, then loneOutput with the voice's filtered
    // sample.
    struct LoneSample
    {
        SynthVoice::AloneSample voice;
        float volume = 0.0f;
    };
    SynthVoice* beginLoneSample(LoneSample& sample) noexcept;
    struct NextLoneSample;
    static void beginNextPiece(void* context, int piece);
    void finishLoneGains(SynthVoice& voice, LoneSample& sample) noexcept;
    float loneOutput(SynthVoice& voice, const LoneSample& sample, float filtered) noexcept;

    // With `spareRecent`, voices that started in `firstSparedBlock` or later do not count as
    // sounding (another thread's restore: see VoiceController).
    void settleSmoothersIfSilent(bool spareRecent = false, uint32_t firstSparedBlock = 0) noexcept;

    // What a change of each parameter does, by the parameter's creation index (null: nothing),
    // resolved from the table once at construction.
    std::array<EngineParameterTable::Action, 128> parameterActions{};
    std::atomic<int> lastChangedParameterIndex{-1};
    std::atomic<bool> smootherSettleRequested{false};
    // Another thread's settle, taken at the block's start (audio thread).
    VoiceController::OutsideRequests outsideAtBlockStart;
    bool attached = false;
    // Nothing sounds and nothing moves but the LFO, the pitch drift and, while the arpeggiator
    // and sequencer side plays (playersResting), its clock (audio thread).
    bool resting = false;
    // False while the host's rate is outside the supported range: every sample is silent.
    bool rateSupported = true;
    bool playersResting = false;
    // Whether the next sample looks for requests even if nothing wakes it: while the arpeggiator
    // and sequencer side plays, its own steps move its voices every sample (audio thread).
    bool checkRequests = true;
    // Reached every sample of a rest: held here rather than through two owners each.
    VcoPitchInstability* drift = nullptr;
    ManualVoiceController* manualSide = nullptr;

    // Its rows carry out a change of each parameter.
    friend class EngineParameterTable;

    JUCE_DECLARE_NON_COPYABLE(SynthEngine)
};
