/*
 * Routes notes, per-sample processing and cross-thread requests to an arpeggiator and a step
 * sequencer that share one clock and one step store. Other threads set bits in pendingRequests
 * (with values in pendingHold, pendingMode and pendingRests) or set the players' resetRequested
 * flags. The audio thread consumes these in processRequests, which setNoteOn, setNoteOff,
 * recordStep and process all call first. Each sample, tickClock decides whether a step fires and
 * whether the playing step's length has run out. Each enabled player then triggers or releases,
 * and advanceStep moves the shared step position on once.
 */
#include "engine/AutoVoiceController.h"

#include "engine/ArpSeqClock.h"
#include "engine/Arpeggiator.h"
#include "engine/LfoHandler.h"
#include "engine/ParamHelper.h"
#include "engine/Sequencer.h"
#include "engine/SequencerStepController.h"
#include "engine/SynthVoice.h"

namespace
{
// A silent voice's sample would add nothing and change nothing a later note hears, apart from
// counting up its samples since the end of its tail: counted for ever, they would wrap after about
// twelve hours and restart a long inaudible tail.
void renderUnlessSilent(SynthVoice& voice, float* left, float* right) noexcept
{
    if (!voice.isSilent())
        voice.process(left, right);
}
} // namespace

AutoVoiceController::AutoVoiceController(ParamHelper* helper, LfoHandler* lfo, float sampleRate,
                                         MidiOutputProcessor& midiOut)
    : clock(std::make_unique<ArpSeqClock>(sampleRate)),
      arpeggiator(std::make_unique<Arpeggiator>(*helper, sampleRate, midiOut)),
      stepSequencer(std::make_unique<Sequencer>(*helper, sampleRate, midiOut)),
      stepController(std::make_unique<SequencerStepController>()), paramHelper(helper), lfoHandler(lfo)
{
    stepIndex = 0;
    nextStep = &stepController->getStep(0);
    playingStep = nextStep;
    requestReset();
    stepController->changed = true;
}

AutoVoiceController::~AutoVoiceController() = default;

//==============================================================================
void AutoVoiceController::postRequest(unsigned flags) noexcept
{
    // fetch_or merges flags, so a request posted twice before the audio thread runs is carried out
    // once; the release order publishes the pending values stored just before it.
    pendingRequests.fetch_or(flags, std::memory_order_release);
    paramHelper->wakeEngine();
}

void AutoVoiceController::postHold(bool hold) noexcept
{
    pendingHold.store(hold, std::memory_order_relaxed);
    postRequest(requestHoldFlag);
}

void AutoVoiceController::requestHold(bool hold) noexcept
{
    postHold(hold);
    // Every hold-off asks for resets, changed or not.
    if (!hold)
        requestReset();
}

void AutoVoiceController::requestArpMode(int mode) noexcept
{
    pendingMode.store(mode, std::memory_order_relaxed);
    postRequest(requestModeFlag);
}

void AutoVoiceController::requestReset() noexcept
{
    arpeggiator->resetRequested = true;
    stepSequencer->resetRequested = true;
    paramHelper->wakeEngine();
}

void AutoVoiceController::postRecordStart() noexcept
{
    postRequest(requestRecordStartFlag);
    stepController->changed = true;
}

void AutoVoiceController::requestRecordStart() noexcept
{
    postRecordStart();
    requestReset();
}

void AutoVoiceController::requestRecordRest() noexcept
{
    // Rests are counted rather than flagged, so every press that arrives before the audio thread
    // runs records its own rest.
    pendingRests.fetch_add(1, std::memory_order_relaxed);
    postRequest(requestRecordRestFlag);
}

void AutoVoiceController::setArpRate(float value) noexcept
{
    paramHelper->arpSeqTempo = value;
    clock->setRate(value, paramHelper->arpSeqSyncEnabled, paramHelper->tempoBpm);
}

//==============================================================================
void AutoVoiceController::releaseSilencedVoices() noexcept
{
    // A player that stops playing (switched off, or the manual side took over) is no longer
    // processed; its running note gets its note-off now, so that it does not hang on MIDI out.
    const auto& p = *paramHelper;
    const bool arpEnabled = p.arpEnabled;
    const bool seqEnabled = p.seqEnabled;
    // While seqRecord or polyMode is set, neither player counts as playing, whatever its own
    // switch says.
    const bool autoSidePlays = (arpEnabled || seqEnabled) && !p.seqRecord && !p.polyMode;
    auto& arpVoice = arpeggiator->getVoice();
    if (arpVoice.gateOn && !(autoSidePlays && arpEnabled))
        arpVoice.releaseNote();
    auto& seqVoice = stepSequencer->getVoice();
    if (seqVoice.gateOn && !(autoSidePlays && seqEnabled))
        seqVoice.releaseNote();
}

void AutoVoiceController::processRequests() noexcept
{
    releaseSilencedVoices();
    // The relaxed load keeps the usual empty case to a plain read. The exchange then takes and
    // clears every flag at once, so a request posted during this handling waits for the next call.
    if (pendingRequests.load(std::memory_order_relaxed) == 0)
        return;
    const unsigned requests = pendingRequests.exchange(0, std::memory_order_acquire);

    if ((requests & requestHoldFlag) != 0)
    {
        const bool hold = pendingHold.load(std::memory_order_relaxed);
        // Only a real change rebuilds; turning hold off rebuilds the order from the key list,
        // dropping the held set.
        if (arpeggiator->hold != hold)
        {
            arpeggiator->hold = hold;
            if (!hold)
                arpeggiator->calculateSortedArpeggiatorNotes(false);
        }
        stepSequencer->hold = hold;
    }

    if ((requests & requestModeFlag) != 0)
    {
        arpeggiator->mode = pendingMode.load(std::memory_order_relaxed);
        // true keeps a held set, so changing the order while hold is on does not drop keys already
        // released.
        arpeggiator->calculateSortedArpeggiatorNotes(true);
    }

    if ((requests & requestRecordStartFlag) != 0)
        restartSteps();

    if ((requests & requestRecordRestFlag) != 0)
    {
        // Each rest overwrites the step at the record position with a pause at offset 0 and full
        // velocity, then moves on: two presses fill two steps.
        for (int rests = pendingRests.exchange(0, std::memory_order_relaxed); rests > 0; --rests)
        {
            auto& step = stepController->getStep(stepIndex);
            step.noteoffset = 0;
            step.velocity = 1.0f;
            step.pause = true;
            step.slide = false;
            advanceStep();
        }
        stepController->changed = true;
    }
}

void AutoVoiceController::setHold(bool hold) noexcept
{
    if (arpeggiator->hold != hold)
    {
        arpeggiator->hold = hold;
        if (!hold)
            arpeggiator->calculateSortedArpeggiatorNotes(false);
    }
    if (stepSequencer->hold != hold)
        stepSequencer->hold = hold;
    // As in requestHold, every hold-off requests resets, even when hold was already off.
    if (!hold)
        requestReset();
}

//==============================================================================
void AutoVoiceController::restartSteps() noexcept
{
    stepIndex = 0;
    nextStep = &stepController->getStep(0);
    playingStep = nextStep;
    stepController->changed = true;
}

void AutoVoiceController::restartLfo() noexcept
{
    if (paramHelper->lfoTrigger && lfoHandler != nullptr)
        lfoHandler->retrigger();
}

void AutoVoiceController::advanceStep() noexcept
{
    // stepIndex is clamped before it picks the playing step, and the following index, wrapped to 0
    // at the step count, picks the next step. With 4 steps and stepIndex 3, step 3 plays and
    // stepIndex becomes 0.
    const int current = SequencerStepController::clampStepIndex(stepIndex);
    playingStep = &stepController->getStep(current);
    stepController->currentStep = current;
    stepIndex = current + 1;
    if (stepIndex >= stepController->getNumberOfSteps())
        stepIndex = 0;
    nextStep = &stepController->getStep(stepIndex);
    stepController->changed = true;
}

void AutoVoiceController::recordStep(int key, float velocity, bool slide) noexcept
{
    processRequests();
    // Advancing first makes the recorded key land on the step that was at the record position.
    advanceStep();
    playingStep->noteoffset = key - 60;
    playingStep->velocity = velocity;
    playingStep->pause = false;
    playingStep->slide = slide;
    stepController->changed = true;
}

//==============================================================================
void AutoVoiceController::setNoteOn(int note, float /*velocity*/) noexcept
{
    processRequests();
    // A reset asked for before this key (a panic, a preset load, an all-notes-off earlier in the
    // block) is carried out before the key goes in, so that it cannot swallow the key.
    if (stepSequencer->resetRequested.load(std::memory_order_relaxed))
        stepSequencer->performReset();
    if (arpeggiator->resetRequested.load(std::memory_order_relaxed))
        arpeggiator->performReset();

    const bool arpEnabled = paramHelper->arpEnabled;
    const bool seqEnabled = paramHelper->seqEnabled;
    // Captured before the key is added, so only the first key into a silent player restarts the
    // steps and the clock.
    const bool arpWasSilent = arpeggiator->sortedCount <= 0;
    const bool seqWasSilent = stepSequencer->notes.empty();

    if ((arpWasSilent && arpEnabled) || (seqWasSilent && seqEnabled))
        restartSteps();

    clock->hostSyncMode = paramHelper->mainSyncMode == 1;

    stepSequencer->addKey(note);
    arpeggiator->addKey(note);
    // false reads the key list even under hold; keys released under hold have already left the
    // arpeggiator's list, so they leave the order when a new key goes in.
    arpeggiator->calculateSortedArpeggiatorNotes(false);

    bool advance = false;
    if (arpWasSilent && arpEnabled)
    {
        clock->restart();
        // Without host sync the clock's phase of 1 fires the first step on the next sample. In
        // host sync the key plays here at once, and restart has already decided whether the coming
        // boundary is swallowed.
        if (clock->hostSyncMode && arpeggiator->triggerNextNote(*playingStep))
            advance = true;
    }
    if (seqWasSilent && seqEnabled)
    {
        clock->restart();
        if (clock->hostSyncMode && stepSequencer->triggerNextNote(*playingStep))
            advance = true;
    }
    // When both players trigger, they share this one advance, so the step position moves only
    // once.
    if (advance)
        advanceStep();
}

void AutoVoiceController::setNoteOff(int note) noexcept
{
    processRequests();

    // The arpeggiator's key list loses the key even under hold; only the order that plays keeps
    // it.
    arpeggiator->removeKey(note);
    if (!arpeggiator->hold)
    {
        if (arpeggiator->notes.empty())
            arpeggiator->getVoice().releaseNote();
        arpeggiator->calculateSortedArpeggiatorNotes(false);
    }

    if (!stepSequencer->hold)
    {
        stepSequencer->removeKey(note);
        if (stepSequencer->notes.empty())
            stepSequencer->getVoice().releaseNote();
    }
}

AutoVoiceController::ClockTick AutoVoiceController::tickClock() noexcept
{
    const float shuffle = paramHelper->arpSeqShuffle;
    // Only steps flagged shuffled wait: shuffle 0.6 gives 0.5 * 0.36 = 0.18 of a step, and shuffle
    // 1 gives half a step.
    const float shuffleDelay =
        nextStep->shuffled.load(std::memory_order_relaxed) ? 0.5f * shuffle * shuffle : 0.0f;
    const bool stepFires = clock->tick(shuffleDelay);
    // The length check runs every sample against playingStep, whose time tick reset to 0 when the
    // step fired.
    return {stepFires, clock->lengthReleaseDue(*playingStep)};
}

bool AutoVoiceController::isAtRest() const noexcept
{
    if (pendingRequests.load(std::memory_order_relaxed) != 0 ||
        arpeggiator->resetRequested.load(std::memory_order_relaxed) ||
        stepSequencer->resetRequested.load(std::memory_order_relaxed))
        return false;
    const auto& p = *paramHelper;
    const auto& arpVoice = arpeggiator->getVoice();
    const auto& seqVoice = stepSequencer->getVoice();
    // A gated voice would get its note-off from a step's length or from a player switched off.
    if (arpVoice.gateOn || seqVoice.gateOn)
        return false;
    // An enabled arpeggiator with keys, or with a tail still sounding, keeps the side awake.
    if (p.arpEnabled && !(arpeggiator->sortedCount <= 0 && arpVoice.isSilent()))
        return false;
    return !p.seqEnabled || (stepSequencer->notes.empty() && seqVoice.isSilent());
}

void AutoVoiceController::processAtRest() noexcept
{
    // With no key the steps that fire and the lengths that run out release nothing.
    tickClock();
}

void AutoVoiceController::process(float* left, float* right) noexcept
{
    processRequests();

    const auto [stepFires, lengthRelease] = tickClock();
    bool advance = false;

    if (paramHelper->seqEnabled)
    {
        auto& sequencer = *stepSequencer;
        // Unlike the arpeggiator below, the sequencer releases on a step's length whatever number
        // of keys it holds.
        if (sequencer.notes.empty() || !stepFires)
        {
            if (lengthRelease)
                sequencer.getVoice().releaseNote();
        }
        else if (sequencer.triggerNextNote(*nextStep))
        {
            advance = true;
            restartLfo();
        }
        // A reset requested during this sample is carried out after the step and before the voice
        // renders.
        if (sequencer.resetRequested.load(std::memory_order_relaxed))
            sequencer.performReset();
        renderUnlessSilent(sequencer.getVoice(), left, right);
    }

    if (paramHelper->arpEnabled)
    {
        auto& arp = *arpeggiator;
        if (!stepFires || arp.sortedCount <= 0)
        {
            // The arpeggiator holds a single key rather than repeating it, so length releases need
            // two or more sorted notes.
            if (lengthRelease && arp.sortedCount >= 2)
                arp.getVoice().releaseNote();
        }
        else if (arp.triggerNextNote(*nextStep))
        {
            advance = true;
            restartLfo();
        }
        if (arp.resetRequested.load(std::memory_order_relaxed))
            arp.performReset();
        renderUnlessSilent(arp.getVoice(), left, right);
    }

    // Advancing only after both players have read nextStep lets both play the same step.
    if (advance)
        advanceStep();
}

void AutoVoiceController::setSampleRate(float sampleRate)
{
    clock->setSampleRate(sampleRate);
    arpeggiator->setSampleRate(sampleRate);
    stepSequencer->setSampleRate(sampleRate);
}
