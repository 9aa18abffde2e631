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
#include "processor/Params.h"
#include "processor/PresetSelector.h"
#include "processor/ZarnConstants.h"

#include <cmath>

namespace
{
float validRate(float sampleRate)
{
    return sampleRate > 0.0f ? sampleRate : 44100.0f;
}

bool isNoHostParameter(const juce::String& id)
{
    return id == paramPitchWheel || id == paramModulationWheel;
}
} // namespace

SynthEngine::SynthEngine(float sampleRate, Params& parameters, PresetSelectorInterface& selector,
                         MidiOutputProcessor& midiOut)
    : params(&parameters), presetSelector(&selector)
{
    const float rate = validRate(sampleRate);
    paramHelper = std::make_unique<ParamHelper>(rate);
    lfoHandler = std::make_unique<LfoHandler>(*paramHelper, rate);
    voiceController = std::make_unique<VoiceController>(rate, *paramHelper, *lfoHandler, midiOut);
    drift = paramHelper->pitchInstability.get();
    manualSide = voiceController->manualController.get();
    setSampleRate(rate);
    // Runs for the engine's life and does nothing until a preset step is requested.
    startTimer(20);
}

SynthEngine::~SynthEngine()
{
    stopTimer();
    if (attached)
    {
        for (juce::HashMap<juce::String, juce::RangedAudioParameter*>::Iterator it(params->parameterMap);
             it.next();)
        {
            auto& tree = isNoHostParameter(it.getKey()) ? *params->noHostTree : *params->hostTree;
            tree.removeParameterListener(it.getKey(), this);
        }
    }
    lfoHandler.reset();
    voiceController.reset();
    paramHelper.reset();
}

void SynthEngine::attachToParameters()
{
    for (juce::HashMap<juce::String, juce::RangedAudioParameter*>::Iterator it(params->parameterMap);
         it.next();)
    {
        const auto id = it.getKey();
        auto& tree = isNoHostParameter(id) ? *params->noHostTree : *params->hostTree;
        tree.addParameterListener(id, this);
        parameterChanged(id, params->getValue(id));
    }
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
        params->lfoRateText.setDivision(LfoHandler::syncedRateText(index));
    else
        params->lfoRateText.setNumber(lfoHandler->getRateHz());
}

void SynthEngine::setArpRate(float value)
{
    auto& autoController = *voiceController->autoController;
    autoController.setArpRate(value);
    const auto& clock = autoController.getClock();
    const int division = clock.rateDivision.load();
    if (division >= 0)
        params->arpSeqRateText.setDivision(ArpSeqClock::divisionText(division));
    else
        params->arpSeqRateText.setNumber(clock.freeRate.load());
}

void SynthEngine::requestResets()
{
    voiceController->autoController->requestReset();
}

//==============================================================================
void SynthEngine::parameterChanged(const juce::String& id, float v)
{
    auto& p = *paramHelper;
    auto& manual = *voiceController->manualController;
    auto& autoController = *voiceController->autoController;
    auto& steps = autoController.getStepController();

    if (id == paramVolume)
        p.volume = (float)(7.2 * std::exp2((double)v * 4.321928094887363) - 7.2);
    else if (id == paramMtsEnabled)
        p.mtsActive = v >= 0.5f;
    else if (id == paramFilterCutoff)
        p.filterCutoff = v;
    else if (id == paramFilterResonance)
        p.filterResonance = exp2f(v) - 1.0f;
    else if (id == paramFilterModulationValue)
        p.filterModulation =
            (float)(0.5 * (exp2f(4.321928f * v) * 0.05263157894736842 - 0.05263157894736842));
    else if (id == paramFilterEnvelopeValue)
        updateFilterEnvelopeValue(v, params->getValue(paramFilterEnvelopeValueFullRange) >= 0.5f);
    else if (id == paramFilterEnvelopeValueFullRange)
        updateFilterEnvelopeValue(params->getValue(paramFilterEnvelopeValue), v >= 0.5f);
    else if (id == paramAdsrAttack)
        p.adsrAttack = 0.9f * v * v * v + 0.1f * v;
    else if (id == paramAdsrDecay)
        p.adsrDecay = 0.9f * v * v * v + 0.1f * v;
    else if (id == paramAdsrSustain)
        p.adsrSustain = v;
    else if (id == paramAdsrRelease)
        p.adsrRelease = 0.9f * v * v + 0.1f * v * v * v;
    else if (id == paramArpMode)
        autoController.requestArpMode((int)std::floor(0.5f + v));
    else if (id == paramArpSeqTempo)
        setArpRate(v);
    else if (id == paramArpSeqSyncEnabled)
    {
        p.arpSeqSyncEnabled = v > 0.5f;
        setArpRate(params->getValue(paramArpSeqTempo));
    }
    else if (id == paramArpEnabled)
        p.arpEnabled = v > 0.5f;
    else if (id == paramSeqEnabled)
        p.seqEnabled = v > 0.5f;
    else if (id == paramArpSeqLength)
        steps.setNumberOfSteps(juce::jmax(1, (int)std::floor(96.0f * v)));
    else if (id == paramResetSeq)
        steps.resetSteps();
    else if (id == paramLfoRate)
    {
        p.lfoRate = v;
        updateLfoRate();
    }
    else if (id == paramLfoTrigger)
    {
        p.lfoTrigger = v > 0.5f;
        updateLfoRate();
    }
    else if (id == paramLfoSync)
    {
        p.lfoSync = v > 0.5f;
        updateLfoRate();
    }
    else if (id == paramLfoInverted)
        lfoHandler->setInverted(v > 0.5f);
    else if (id == paramPortamentoMode)
        p.portamentoMode = (int)std::floor(2.0f * v + 0.5f);
    else if (id == paramArpSeqShuffle)
        p.arpSeqShuffle = v;
    else if (id == paramPanic)
    {
        manual.requestReset();
        requestResets();
        steps.changed = true;
    }
    else if (id == paramOctaveTranspose)
    {
        const auto i = (int)(2.0 * (double)v + 0.5);
        if (i == 2)
            p.octaveTranspose = 12.0f;
        else if (i == 1)
            p.octaveTranspose = 0.0f;
        else if (i == 0)
            p.octaveTranspose = -12.0f;
    }
    else if (id == paramArpSeqHold)
    {
        const bool hold = v > 0.5f;
        p.arpSeqHold = hold;
        autoController.requestHold(hold);
    }
    else if (id == paramMainSyncMode)
    {
        const int mode = (int)std::floor(0.5f + v);
        p.mainSyncMode = mode;
        autoController.getClock().externalStepMode = mode == 2 || mode == 3;
    }
    else if (id == paramArpSeqLock)
        p.arpSeqLock = v > 0.5f;
    else if (id == paramFilterKeyboardValue)
        p.filterKeyboard = v;
    else if (id == paramFilterVolumeCorrection)
        p.filterVolumeCorrection = v > 0.5f;
    else if (id == paramLfoWaveform)
        lfoHandler->setWaveform((int)std::floor(3.0f * v + 0.5f));
    else if (id == paramPolymode)
    {
        manual.setActiveVoiceCount(v > 0.0f ? ManualVoiceController::polyVoiceCount
                                            : ManualVoiceController::monoVoiceCount);
        p.polyMode = v > 0.5f;
    }
    else if (id == paramDcoPwmValue)
        p.dcoPwmValue = v < 0.25f ? 4.0f * v * v : v;
    else if (id == paramSubOscMode)
        p.subOscMode = (int)std::floor(2.0f * v + 0.5f);
    else if (id == paramDcoRange)
    {
        switch ((int)std::floor(3.0f * v + 0.5f))
        {
        case 0:
            p.dcoRange = -24.0f;
            break;
        case 1:
            p.dcoRange = -12.0f;
            break;
        case 2:
            p.dcoRange = 0.0f;
            break;
        case 3:
            p.dcoRange = 12.0f;
            break;
        default:
            break;
        }
    }
    else if (id == paramSeqRecord)
    {
        p.seqRecord = v > 0.5f;
        if (v > 0.5f)
        {
            autoController.requestRecordStart();
            steps.changed = true;
        }
    }
    else if (id == paramFmIntensity)
        p.fmIntensity = v;
    else if (id == paramControlBenderFilter)
        p.benderFilter = v;
    else if (id == paramControlBenderDco)
        p.benderDco = v;
    else if (id == paramControlBenderModulation)
        p.benderModulation = v;
    else if (id == paramMasterFineTune)
        p.masterFineTune = v;
    else if (id == paramDcoPwmMode)
        p.dcoPwmMode = (int)std::floor(2.0f * v + 0.5f);
    else if (id == paramWhiteNoiseEnabled)
        p.whiteNoiseEnabled = v > 0.5f;
    else if (id == paramVcaMode)
        p.vcaMode = v > 0.5f;
    else if (id == paramAdsrMode)
        p.adsrMode = (int)std::floor(2.0f * v + 0.5f);
    else if (id == paramControlVelocityVolume)
        p.velocityVolume = v;
    else if (id == paramPortamentoIntensity)
        p.portamentoIntensity = v;
    else if (id == paramPortamentoLinear)
        p.portamentoLinear = v > 0.5f;
    else if (id == paramControlVelocityEnvelope)
        p.velocityEnvelope = v;
    else if (id == paramAdsrDeclick)
        p.adsrDeclick = v > 0.5f;
    else if (id == paramPulseVolume)
        p.pulseVolume = v;
    else if (id == paramSawVolume)
        p.sawVolume = v;
    else if (id == paramSubOscVolume)
        p.subOscVolume = v;
    else if (id == paramNoiseVolume)
        p.noiseVolume = v;
    else if (id == paramNoiseFloor)
        p.noiseFloor = v > 0.5f;
    else if (id == paramDistortionAmount)
        p.distortionAmount = v;
    else if (id == paramSeqPauseRecord)
    {
        p.seqPauseRecord = v > 0.5f;
        if (v <= 0.5f)
            pauseRecordLatch = false;
        else if (!pauseRecordLatch)
        {
            pauseRecordLatch = true;
            if (p.seqRecord)
            {
                autoController.requestRecordRest();
                steps.changed = true;
            }
        }
    }
    else if (id == paramMidiLearnDelete)
        params->midiLearnMap.clear();
    else if (id == paramMidiLearn)
        p.midiLearn = v > 0.5f;
    else if (id == paramMidiLock)
        p.midiLock = v > 0.5f;
    else if (id == paramEngineOff)
        p.engineOff = v >= 0.5f;
    else if (id == paramDcoLfoValue)
        updateDcoLfoValue(v);
    else if (id == paramDcoLfoValueSnap)
    {
        p.dcoLfoValueSnap = v > 0.5f;
        updateDcoLfoValue(params->getValue(paramDcoLfoValue));
    }
    else if (id == paramPitchWheel)
        p.pitchWheel = 2.0f * v - 1.0f;
    else if (id == paramModulationWheel)
        p.modulationWheel = v;
    else if (id == paramMpeEnabled)
        p.mpeEnabled = v >= 0.5f;
    else if (id == paramFilter12dB)
        p.filter12dB = v >= 0.5f;
    else if (id == paramFmPulse)
        p.fmPulse = v > 0.5f;
    else if (id == paramFmSaw)
        p.fmSaw = v > 0.5f;
    else if (id == paramFmSubOsc)
        p.fmSubOsc = v > 0.5f;
    else if (id == paramFmNoise)
        p.fmNoise = v > 0.5f;
    else if (id == paramPresetUp || id == paramPresetDown)
    {
        if (v == 1.0f)
        {
            presetStepDirection = id == paramPresetUp ? 1 : -1;
            presetStepRequested.store(true, std::memory_order_release);
        }
    }

    lastChangedParameterIndex.store(params->getParameterIndex(id), std::memory_order_release);
    p.wakeEngine();
}

//==============================================================================
void SynthEngine::timerCallback()
{
    // While MIDI learn is on (or a step is still loading) the request waits for a later run.
    if (!presetStepRequested.load(std::memory_order_acquire) || paramHelper->midiLearn || presetStepBusy)
        return;
    presetStepRequested.store(false, std::memory_order_relaxed);
    presetStepBusy = true;
    PresetSelector::nextPreset(presetStepDirection.load(), *presetSelector);
    presetStepBusy = false;
}

void SynthEngine::setSampleRate(float sampleRate)
{
    // The smoothers start again from zero.
    resting = false;
    const float rate = validRate(sampleRate);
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
    smootherSettleRequested.store(true, std::memory_order_release);
}

// A glide only matters to a sound that plays through it. With every voice silent the values
// jump; a voice still sounding (a restore while notes ring) keeps the glide, which avoids a click.
void SynthEngine::settleSmoothersIfSilent() noexcept
{
    auto& voices = *voiceController;
    for (auto& voice : voices.manualController->voices)
        if (!voice->isSilent())
            return;
    auto& autoSide = *voices.autoController;
    if (!autoSide.getArpeggiator().getVoice().isSilent() || !autoSide.getSequencer().getVoice().isSilent())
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
bool SynthEngine::mayStartResting(bool manualSidePlays) const noexcept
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
    if (p.wake.load(std::memory_order_relaxed))
        p.wake.exchange(false, std::memory_order_acquire);

    voices.beginSample();
    voices.autoController->processRequests();
    consumeIdlePlayerResets();

    p.adsrAttackSmoothed = p.attackSmoother.process(p.adsrAttack);
    p.adsrDecaySmoothed = p.decaySmoother.process(p.adsrDecay);
    p.adsrSustainSmoothed = p.sustainSmoother.process(p.adsrSustain);
    p.fmIntensitySmoothed = p.fmIntensitySmoother.process(p.fmIntensity);
    p.filterKeyboardSmoothed = p.filterKeyboardSmoother.process(p.filterKeyboard);

    p.pitchInstability->process();

    const bool manualSidePlays = voices.manualSidePlays();
    if (manualSidePlays)
        voices.manualController->process(left, right);
    else
        voices.autoController->process(left, right);

    float sample = *left * 300.0f;
    const float amount = p.distortionAmount;
    if (amount != 0.0f)
        sample = distortion.process(sample, amount);
    sample *= 0.0033333334f;

    lfoHandler->step();

    const float out = p.volumeSmoother.process(p.volume) * sample;
    *left = out;
    *right = out;

    resting = mayStartResting(manualSidePlays);
    playersResting = !manualSidePlays;
}
