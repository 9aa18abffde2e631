#include "engine/SynthEngine.h"

#include "engine/ArpSeqClock.h"
#include "engine/Arpeggiator.h"
#include "engine/AutoVoiceController.h"
#include "engine/LfoHandler.h"
#include "engine/ManualVoiceController.h"
#include "engine/ParamHelper.h"
#include "engine/Sequencer.h"
#include "engine/SequencerStepController.h"
#include "engine/SynthVoice.h"
#include "engine/VcoPitchInstability.h"
#include "engine/VoiceController.h"
#include "processor/api/IEngineParameters.h"
#include "processor/api/ZarnConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
float validRate(float sampleRate)
{
    return sampleRate > 0.0f ? sampleRate : 44100.0f;
}
} // namespace

float SynthEngine::nearestSupportedRate(float rate) noexcept
{
    return std::clamp(validRate(rate), minSampleRate, maxSampleRate);
}

SynthEngine::SynthEngine(float sampleRate, IEngineParameters& parameters, PresetSelectorInterface& selector,
                         PresetStepFunction stepPreset, MidiOutputProcessor& midiOut)
    : params(&parameters), presetSelector(&selector), presetStep(stepPreset)
{
    const float rate = nearestSupportedRate(sampleRate);
    paramHelper = std::make_unique<ParamHelper>(rate);
    lfoHandler = std::make_unique<LfoHandler>(*paramHelper, rate);
    voiceController = std::make_unique<VoiceController>(rate, *paramHelper, *lfoHandler, midiOut);
    drift = paramHelper->pitchInstability.get();
    manualSide = voiceController->manualController.get();
    static_assert(numParameterIds <= std::tuple_size_v<decltype(parameterActions)>);
    for (int row = 0; row < EngineParameterTable::numRows; ++row)
    {
        const auto& entry = EngineParameterTable::rows[row];
        const int index = params->getParameterIndex(entry.id);
        // Every row names a registered parameter, and no parameter has two rows.
        jassert(index >= 0 && index < (int)parameterActions.size() &&
                parameterActions[(size_t)index] == nullptr);
        if (index >= 0 && index < (int)parameterActions.size())
            parameterActions[(size_t)index] = entry.apply;
    }
    setSampleRate(sampleRate);
    // Runs for the engine's life and does nothing until a preset step is requested.
    startTimer(20);
}

SynthEngine::~SynthEngine()
{
    stopTimer();
    if (attached)
    {
        params->forEachParameter([this](const juce::String& id, juce::AudioProcessorValueTreeState& tree)
                                 { tree.removeParameterListener(id, this); });
    }
    lfoHandler.reset();
    voiceController.reset();
    paramHelper.reset();
}

void SynthEngine::attachToParameters()
{
    params->forEachParameter(
        [this](const juce::String& id, juce::AudioProcessorValueTreeState& tree)
        {
            tree.addParameterListener(id, this);
            parameterChanged(id, params->getValue(id));
        });
    attached = true;
}

juce::String SynthEngine::getLastChangedParameterId() const
{
    if (auto* parameter = params->getParameterByIndex(getLastChangedParameterIndex()))
        return parameter->paramID;
    return {};
}

//==============================================================================
void SynthEngine::updateFilterEnvelopeValue(float envelopeValue, bool fullRange)
{
    auto& p = *paramHelper;
    p.filterEnvelopeFullRange = fullRange;
    const float e = exp2f(envelopeValue) - 1.0f;
    p.filterEnvelopeValue = fullRange ? e : (float)(e * 0.63);
}

void SynthEngine::updateDcoLfoValue(float v)
{
    auto& p = *paramHelper;
    const double a = v >= 0.2f ? (double)v : (double)((5.0f * v) * (5.0f * v)) * 0.2;
    const double b = a >= 0.5 ? a : 0.5 * (std::pow(10.0, 2.0 * a) - 1.0) / 9.0;
    const double s = 24.0 * (std::exp2(b) - 1.0);
    p.dcoLfoValue = (float)(p.dcoLfoValueSnap ? std::floor(s + 0.5) : s);
}

void SynthEngine::updateLfoRate()
{
    lfoHandler->setRate();
    const int index = lfoHandler->rateIndex.load();
    if (index >= 0)
        params->getLfoRateText().setDivision(LfoHandler::syncedRateText(index));
    else
        params->getLfoRateText().setNumber(lfoHandler->getRateHz());
}

void SynthEngine::setArpRate(float value)
{
    auto& autoController = *voiceController->autoController;
    autoController.setArpRate(value);
    const auto& clock = autoController.getClock();
    const int division = clock.rateDivision.load();
    if (division >= 0)
        params->getArpSeqRateText().setDivision(ArpSeqClock::divisionText(division));
    else
        params->getArpSeqRateText().setNumber(clock.freeRate.load());
}

//==============================================================================
void SynthEngine::parameterChanged(const juce::String& id, float v)
{
    // A value that is not a number changes nothing (the parameters already keep such values out).
    if (!std::isfinite(v))
        return;

    const int index = params->getParameterIndex(id);
    if (index >= 0 && index < (int)parameterActions.size())
        if (const auto apply = parameterActions[(size_t)index])
            apply(*this, v);

    lastChangedParameterIndex.store(index, std::memory_order_release);
    paramHelper->wakeEngine();
}

//==============================================================================
void SynthEngine::timerCallback()
{
    // While MIDI learn is on (or a step is still loading) the request waits for a later run.
    if (!presetStepRequested.load(std::memory_order_acquire) || paramHelper->midiLearn || presetStepBusy)
        return;
    presetStepRequested.store(false, std::memory_order_relaxed);
    presetStepBusy = true;
    const bool stepped = presetStep(presetStepDirection.load(), *presetSelector);
    presetStepBusy = false;
    // Not yet possible: the request stays, unless a newer one came meanwhile, which then stands.
    if (!stepped)
        presetStepRequested.store(true, std::memory_order_release);
}

void SynthEngine::setSampleRate(float sampleRate)
{
    // The smoothers start again from zero.
    resting = false;
    checkRequests = true;
    rateSupported = isSupportedRate(validRate(sampleRate));
    const float rate = nearestSupportedRate(sampleRate);
    auto& p = *paramHelper;
    p.volumeSmoother.setSampleRate(rate);
    p.attackSmoother.setSampleRate(rate);
    p.decaySmoother.setSampleRate(rate);
    p.sustainSmoother.setSampleRate(rate);
    p.pitchInstability->setSampleRate(rate);
    lfoHandler->setSampleRate(rate);
    voiceController->setSampleRate(rate);
    parameterChanged(paramArpSeqTempo, params->getValue(paramArpSeqTempo));
}

// A player carries out its reset request while it plays. A request made while it does not play
// (at start-up, by "panic", "arpseqhold" off or all-notes-off) is carried out here on the next sample
// too; left waiting, it would wipe the first keys pressed after the player is switched on.
void SynthEngine::consumeIdlePlayerResets()
{
    auto& p = *paramHelper;
    auto& autoSide = *voiceController->autoController;
    const bool autoPlays = !voiceController->manualSidePlays();
    auto& arp = autoSide.getArpeggiator();
    if (!(autoPlays && p.arpEnabled) && arp.resetRequested.load(std::memory_order_relaxed))
        arp.performReset();
    auto& sequencer = autoSide.getSequencer();
    if (!(autoPlays && p.seqEnabled) && sequencer.resetRequested.load(std::memory_order_relaxed))
        sequencer.performReset();
}

void SynthEngine::retriggerLfo()
{
    lfoHandler->retrigger();
}

void SynthEngine::requestSmootherSettle() noexcept
{
    if (!voiceController->requestSettleFromOutside())
        smootherSettleRequested.store(true, std::memory_order_release);
}

void SynthEngine::beginBlock() noexcept
{
    outsideAtBlockStart = voiceController->beginBlock();
}

void SynthEngine::applyPendingSmootherSettle() noexcept
{
    if (outsideAtBlockStart.settleSmoothers)
    {
        outsideAtBlockStart.settleSmoothers = false;
        settleSmoothersIfSilent(true, outsideAtBlockStart.firstSparedBlock);
    }
    if (smootherSettleRequested.load(std::memory_order_relaxed) &&
        smootherSettleRequested.exchange(false, std::memory_order_acq_rel))
        settleSmoothersIfSilent();
}

void SynthEngine::endBlock() noexcept
{
    voiceController->endBlock();
}

// A glide only matters to a sound that plays through it. With every voice silent the values
// jump; a voice still sounding (a restore while notes ring) keeps the glide, which avoids a click.
// A note that began after another thread's restore counts as silent: it is to sound as if the
// restore had come before it.
void SynthEngine::settleSmoothersIfSilent(bool spareRecent, uint32_t firstSparedBlock) noexcept
{
    auto& voices = *voiceController;
    auto& manual = *voices.manualController;
    for (int i = 0; i < ManualVoiceController::numVoices; ++i)
        if (!manual.getVoice(i).isSilent() && !(spareRecent && manual.startedSince(i, firstSparedBlock)))
            return;
    auto& autoSide = *voices.autoController;
    const bool playerKeySpared = spareRecent && voices.lastPlayerKeyBlockSince(firstSparedBlock);
    if (!playerKeySpared &&
        (!autoSide.getArpeggiator().getVoice().isSilent() || !autoSide.getSequencer().getVoice().isSilent()))
        return;

    auto& p = *paramHelper;
    p.volumeSmoother.current = p.volume;
    p.attackSmoother.current = p.adsrAttackSmoothed = p.adsrAttack;
    p.decaySmoother.current = p.adsrDecaySmoothed = p.adsrDecay;
    p.sustainSmoother.current = p.adsrSustainSmoothed = p.adsrSustain;
    p.fmIntensitySmoother.current = p.fmIntensitySmoothed = p.fmIntensity;
    p.filterKeyboardSmoother.current = p.filterKeyboardSmoothed = p.filterKeyboard;
}

// After a full sample: whether the following samples, until something wakes the engine, would
// render silence and leave every state but the LFO's, the pitch drift's and the player clock's as
// it is: the side that plays has no voice that sounds or is held (and no key, on the arpeggiator
// and sequencer side), every smoother has arrived, and the distortion is off or has decayed to
// exact zeros.
// Asked at the end of every full sample, and mostly answered by its first test.
__attribute__((always_inline)) inline bool SynthEngine::mayStartResting(bool manualSidePlays) const noexcept
{
    const auto& p = *paramHelper;
    const auto& voices = *voiceController;
    const bool sideAtRest =
        manualSidePlays ? voices.manualController->atRest : voices.autoController->isAtRest();
    return sideAtRest && p.attackSmoother.isSettledAt(p.adsrAttack) &&
           p.decaySmoother.isSettledAt(p.adsrDecay) && p.sustainSmoother.isSettledAt(p.adsrSustain) &&
           p.fmIntensitySmoother.isSettledAt(p.fmIntensity) &&
           p.filterKeyboardSmoother.isSettledAt(p.filterKeyboard) && p.volumeSmoother.isSettledAt(p.volume) &&
           (p.distortionAmount == 0.0f || distortion.isAtRest());
}

bool SynthEngine::restSample(float* left, float* right) noexcept
{
    // Nothing woke it: no parameter changed, no note or pedal came, no reset or note-off from
    // another thread waits.
    auto& p = *paramHelper;
    if (p.wake.load(std::memory_order_relaxed))
        return false;
    // What a full sample would do here, less what is provably without effect: the drift and the
    // LFO move on (a later note hears where they are), the LFO's outputs are worked out only when
    // something reads them.
    drift->process();
    if (playersResting)
    {
        // The clock keeps time for the next key (host sync keeps its phase); nothing on this side
        // reads the LFO meanwhile.
        voiceController->autoController->processAtRest();
        lfoHandler->advance();
    }
    else if (manualSide->isLfoGated())
    {
        // The "LFO" envelope mode watches the LFO every sample.
        manualSide->followLfoGate();
        lfoHandler->step();
    }
    else
        lfoHandler->advance();
    *left = 0.0f;
    *right = 0.0f;
    return true;
}

// The smoothed envelope, filter-FM and keyboard-tracking settings every voice of a sample reads.
inline void SynthEngine::stepSmoothers() noexcept
{
    auto& p = *paramHelper;
    p.adsrAttackSmoothed = p.attackSmoother.process(p.adsrAttack);
    p.adsrDecaySmoothed = p.decaySmoother.process(p.adsrDecay);
    p.adsrSustainSmoothed = p.sustainSmoother.process(p.adsrSustain);
    p.fmIntensitySmoothed = p.fmIntensitySmoother.process(p.fmIntensity);
    p.filterKeyboardSmoothed = p.filterKeyboardSmoother.process(p.filterKeyboard);
}

// The voices' sum through the distortion, when it is on, at the level the engine's output takes.
inline float SynthEngine::distort(float voices) noexcept
{
    float sample = voices * 300.0f;
    const float amount = paramHelper->distortionAmount;
    if (amount != 0.0f)
        sample = distortion.process(sample, amount);
    return sample * 0.0033333334f;
}

void SynthEngine::renderSample(float* left, float* right)
{
    auto& p = *paramHelper;
    auto& voices = *voiceController;
    if (resting)
    {
        resting = false;
        lfoHandler->publishOwedOutputs();
    }
    // Whatever woke the engine is seen by this sample (the flag is raised after the change).
    const bool woken = p.wake.load(std::memory_order_relaxed);
    if (woken)
        p.wake.exchange(false, std::memory_order_acquire);

    // Every request from another thread (a note-off, a reset, an arpeggiator setting), every key
    // and every parameter that decides which side plays wakes the engine after it is posted.
    // While the manual side plays, the other side's voices and requests change only through
    // those, so a sample that nothing woke finds nothing new to carry out there.
    if (woken || checkRequests)
    {
        voices.beginSample();
        voices.autoController->processRequests();
        consumeIdlePlayerResets();
    }

    stepSmoothers();

    p.pitchInstability->process();

    const bool manualSidePlays = voices.manualSidePlays();
    if (manualSidePlays)
        voices.manualController->process(left, right);
    else
        voices.autoController->process(left, right);

    const float sample = distort(*left);

    lfoHandler->step();

    const float out = p.volumeSmoother.process(p.volume) * sample;
    *left = out;
    *right = out;

    resting = mayStartResting(manualSidePlays);
    playersResting = !manualSidePlays;
    checkRequests = !manualSidePlays;
}

SynthVoice* SynthEngine::beginLoneSample(LoneSample& sample) noexcept
{
    auto& p = *paramHelper;
    if (resting || checkRequests || p.wake.load(std::memory_order_relaxed) ||
        !voiceController->manualSidePlays())
        return nullptr;
    SynthVoice* voice = manualSide->loneVoice();
    if (voice == nullptr)
        return nullptr;

    stepSmoothers();
    drift->process();
    manualSide->atRest = false;
    voice->beginAloneModulation(sample.voice);
    return voice;
}

void SynthEngine::finishLoneGains(SynthVoice& voice, LoneSample& sample) noexcept
{
    auto& p = *paramHelper;
    voice.finishGains(sample.voice);
    lfoHandler->step();
    sample.volume = p.volumeSmoother.process(p.volume);
    // Not at rest: a voice rendered (the distortion's state is not asked for).
    resting = mayStartResting(true);
    playersResting = false;
    checkRequests = false;
}

float SynthEngine::loneOutput(SynthVoice& voice, const LoneSample& sample, float filtered) noexcept
{
    float left = 0.0f, right = 0.0f;
    voice.finishOutput(sample.voice, filtered, &left, &right);
    return sample.volume * distort(left);
}

// The next sample's work up to its filter, in the pieces that run between the filter's ladder runs:
// engine set-up and the voice's modulation, its oscillators, then its filter controls and gains.
struct SynthEngine::NextLoneSample
{
    SynthEngine* engine = nullptr;
    LoneSample sample;
    SynthVoice* voice = nullptr;
    bool wanted = false;
};

void SynthEngine::beginNextPiece(void* context, int piece)
{
    auto& next = *static_cast<NextLoneSample*>(context);
    if (piece == 0)
    {
        if (next.wanted)
            next.voice = next.engine->beginLoneSample(next.sample);
    }
    else if (next.voice != nullptr)
    {
        if (piece == 1)
            next.voice->beginAloneOscillators(next.sample.voice);
        else
        {
            next.voice->beginAloneControls(next.sample.voice);
            next.engine->finishLoneGains(*next.voice, next.sample);
        }
    }
}

int SynthEngine::processRun(float* left, float* right, int count)
{
    if (!rateSupported)
    {
        std::fill(left, left + count, 0.0f);
        std::fill(right, right + count, 0.0f);
        return count;
    }

    // A rest emits nothing and reads nothing that a dispatch could change, until something
    // wakes the engine.
    int rested = 0;
    while (resting && rested < count && restSample(left + rested, right + rested))
        ++rested;
    if (rested > 0)
        return rested;

    auto& p = *paramHelper;
    if (checkRequests || !manualSide->oneVoiceAwake())
    {
        // A sample of the manual side that nothing woke, outside the LFO envelope mode, emits
        // nothing and reads nothing that a dispatch could change: such samples follow on here.
        // Only a parameter (which wakes the engine) changes the envelope mode.
        left[0] = right[0] = 0.0f;
        process(left, right);
        if (manualSide->isLfoGated())
            return 1;
        int i = 1;
        for (; i < count && !checkRequests && !p.wake.load(std::memory_order_relaxed); ++i)
        {
            left[i] = right[i] = 0.0f;
            process(left + i, right + i);
        }
        return i;
    }

    LoneSample current;
    SynthVoice* voice = beginLoneSample(current);
    if (voice == nullptr)
    {
        left[0] = right[0] = 0.0f;
        process(left, right);
        return 1;
    }
    voice->beginAloneOscillators(current.voice);
    voice->beginAloneControls(current.voice);
    finishLoneGains(*voice, current);
    for (int i = 0;;)
    {
        // The next sample's work up to its filter reads nothing that this sample's filter and
        // output write: it runs in pieces between the ladder's runs, beside their chain of
        // dependent steps.
        NextLoneSample next;
        next.engine = this;
        next.wanted = i + 1 < count;
        float filtered = 0.0f;
        if (current.voice.filtered)
            filtered = voice->filter->processBetween(current.voice.input, current.voice.controls,
                                                     &beginNextPiece, &next);
        else
            for (int piece = 0; piece < 3; ++piece)
                beginNextPiece(&next, piece);
        const float out = loneOutput(*voice, current, filtered);
        left[i] = right[i] = out;
        ++i;
        if (next.voice == nullptr)
            return i;
        voice = next.voice;
        current = next.sample;
    }
}
