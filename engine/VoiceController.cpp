#include "engine/VoiceController.h"

#include "engine/AutoVoiceController.h"
#include "engine/ManualVoiceController.h"
#include "engine/ParamHelper.h"

VoiceController::VoiceController(float sampleRate, ParamHelper& params, LfoHandler& lfo,
                                 MidiOutputProcessor& midiOut)
    : paramHelper(&params)
{
    manualController = std::make_unique<ManualVoiceController>(sampleRate, params, midiOut);
    autoController = std::make_unique<AutoVoiceController>(&params, &lfo, sampleRate, midiOut);
    // Until a block renders, the thread that builds the engine is the one that drives it.
    audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

VoiceController::~VoiceController()
{
    autoController.reset();
    manualController.reset();
}

bool VoiceController::isMono()
{
    return manualController->isMono();
}

void VoiceController::setSampleRate(float sampleRate)
{
    manualController->setSampleRate(sampleRate);
    autoController->setSampleRate(sampleRate);
}

bool VoiceController::manualSidePlays() const
{
    const auto& p = *paramHelper;
    return !(p.arpEnabled || p.seqEnabled) || p.seqRecord || p.polyMode;
}

bool VoiceController::isAudioThread() const
{
    return audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void VoiceController::markAudioThread()
{
    const auto self = std::this_thread::get_id();
    if (audioThread.load(std::memory_order_relaxed) != self)
        audioThread.store(self, std::memory_order_relaxed);
}

void VoiceController::beginSample()
{
    // Also here for callers that drive the engine without the processor's block.
    markAudioThread();

    if (pendingReleaseAll.load(std::memory_order_relaxed) &&
        pendingReleaseAll.exchange(false, std::memory_order_acquire))
        applyReleaseAll();

    for (int word = 0; word < 2; ++word)
    {
        if (pendingNoteOffs[word].load(std::memory_order_relaxed) == 0)
            continue;
        auto bits = pendingNoteOffs[word].exchange(0, std::memory_order_acquire);
        for (int bit = 0; bits != 0; ++bit, bits >>= 1)
            if ((bits & 1u) != 0)
                applyNoteOff(word * 64 + bit);
    }
}

void VoiceController::setNoteOn(int /*channel*/, int note, float velocity)
{
    paramHelper->wakeEngine();
    if (!manualSidePlays())
    {
        autoController->setNoteOn(note, velocity);
        return;
    }

    manualController->setNoteOn(note, velocity);
    if (paramHelper->seqRecord)
        autoController->recordStep(note, velocity, manualController->getRecordingCount() == 2);
}

void VoiceController::setNoteOff(int note)
{
    if (isAudioThread())
    {
        applyNoteOff(note);
        return;
    }
    // Another thread: hand the note-off to the audio thread's next sample.
    if (note < 0 || note > 127)
        return;
    pendingNoteOffs[note >> 6].fetch_or(uint64_t(1) << (note & 63), std::memory_order_release);
    paramHelper->wakeEngine();
}

void VoiceController::applyNoteOff(int note)
{
    paramHelper->wakeEngine();
    manualController->setNoteOff(note);
    autoController->setNoteOff(note);
}

void VoiceController::releaseAllNotes()
{
    if (isAudioThread())
        applyReleaseAll();
    else
    {
        pendingReleaseAll.store(true, std::memory_order_release);
        paramHelper->wakeEngine();
    }
}

void VoiceController::applyReleaseAll()
{
    paramHelper->wakeEngine();
    manualController->releaseAllKeys();
    for (int note = 0; note < 128; ++note)
        autoController->setNoteOff(note);
}
