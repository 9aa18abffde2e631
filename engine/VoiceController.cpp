/*
 * Sends incoming notes either to the manual or to the auto controller, depending on the
 * arpeggiator, sequencer, record and poly settings. Calls made on the audio thread act at once.
 * Calls from other threads are posted through atomics: outsideRequests packs the earliest spared
 * block in its high 32 bits and flags in its low ones, pendingNoteOffs is a 128-bit note mask, and
 * pendingReleaseAll is a flag. blockState holds the block number doubled, with its low bit set
 * while a block renders. The audio thread calls beginBlock, then beginSample for every sample,
 * then endBlock, and these apply what was posted.
 */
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
    // Example: with the arpeggiator on and neither recording nor poly mode, keys go to the auto
    // controller.
    return !(p.arpEnabled || p.seqEnabled) || p.seqRecord || p.polyMode;
}

bool VoiceController::isAudioThread() const
{
    return audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void VoiceController::markAudioThread()
{
    const auto self = std::this_thread::get_id();
    // The id is written only when it differs, so most calls cost a single relaxed load.
    if (audioThread.load(std::memory_order_relaxed) != self)
        audioThread.store(self, std::memory_order_relaxed);
}

void VoiceController::postOutside(uint64_t flags)
{
    // A request that comes while block n renders, or after block n-1 and before block n, counts
    // as made just before block n: block n's notes and later ones stay.
    const auto state = blockState.load();
    // Example: blockState 7 means block 3 is rendering, so block 3 is spared. blockState 6 means
    // block 3 has ended, so block 4 is spared.
    const auto spared = (uint32_t)((state >> 1) + ((state & 1u) != 0 ? 0u : 1u));
    auto current = outsideRequests.load();
    // A failed compare_exchange_weak reloads current, and the loop retries until no other poster
    // has changed the word between the load and the swap.
    for (;;)
    {
        // Requests that wait together spare from the earliest block any of them came in.
        const auto waiting = (uint32_t)(current >> 32);
        const bool earlier =
            (current & 0xFFFFFFFFu) != 0 && !ManualVoiceController::blockNotBefore(waiting, spared);
        const uint64_t first = earlier ? waiting : spared;
        // The flags accumulate across posts. A stale block number is ignored when no flags are
        // waiting.
        const uint64_t next = (first << 32) | (current & 0xFFFFFFFFu) | flags;
        if (outsideRequests.compare_exchange_weak(current, next))
            break;
    }
    paramHelper->wakeEngine();
}

void VoiceController::requestResets(bool includingMonoVoice)
{
    if (isAudioThread())
    {
        manualController->requestReset(includingMonoVoice);
        autoController->requestReset();
    }
    else
        postOutside(outsideManualReset | outsidePlayerReset |
                    (includingMonoVoice ? (uint64_t)outsideMonoVoiceReset : uint64_t{0}));
}

void VoiceController::requestPlayerReset()
{
    if (isAudioThread())
        autoController->requestReset();
    else
        postOutside(outsidePlayerReset);
}

void VoiceController::requestVoiceCount(int count)
{
    if (isAudioThread())
    {
        manualController->setActiveVoiceCount(count);
        return;
    }
    outsideCount.store(count, std::memory_order_relaxed);
    postOutside(outsideVoiceCount);
}

bool VoiceController::requestSettleFromOutside()
{
    if (isAudioThread())
        return false;
    postOutside(outsideSettle);
    return true;
}

void VoiceController::takeOutsideRequests(OutsideRequests& taken)
{
    // The relaxed load comes first, so a sample with nothing waiting does no atomic exchange.
    if (outsideRequests.load(std::memory_order_relaxed) == noOutsideRequests)
        return;
    const auto requests = outsideRequests.exchange(noOutsideRequests);
    const auto flags = requests & 0xFFFFFFFFu;
    const auto spared = (uint32_t)(requests >> 32);
    taken.firstSparedBlock = spared;
    taken.settleSmoothers = (flags & outsideSettle) != 0;

    auto& manual = *manualController;
    bool resetManual = (flags & outsideManualReset) != 0;
    if ((flags & outsideVoiceCount) != 0)
    {
        const int count = outsideCount.load(std::memory_order_relaxed);
        // A manual reset follows only when the posted count differs from the active count.
        if (manual.activeVoiceCount.exchange(count, std::memory_order_relaxed) != count)
            resetManual = true;
    }
    if (resetManual)
        manual.resetSparing(spared, (flags & outsideMonoVoiceReset) != 0);
    // The players' keys are one set: while a key of the spared blocks is in it, it stays.
    if ((flags & outsidePlayerReset) != 0 && !lastPlayerKeyBlockSince(spared))
        autoController->requestReset();
}

VoiceController::OutsideRequests VoiceController::beginBlock()
{
    markAudioThread();
    // Example: stored 6, block 3 has ended. This makes block 4 and stores 9.
    const uint64_t block = (blockState.load(std::memory_order_relaxed) >> 1) + 1;
    blockState.store(block * 2 + 1);
    // currentBlock is set before the requests are taken, so resetSparing and any later key's
    // lastPlayerKeyBlock see this block.
    manualController->currentBlock = (uint32_t)block;
    OutsideRequests taken;
    takeOutsideRequests(taken);
    return taken;
}

bool VoiceController::lastPlayerKeyBlockSince(uint32_t block) const
{
    return ManualVoiceController::blockNotBefore(lastPlayerKeyBlock, block);
}

void VoiceController::endBlock()
{
    // Clearing the bit makes requests posted between blocks count as made before the next block.
    blockState.store(blockState.load(std::memory_order_relaxed) & ~uint64_t(1));
}

void VoiceController::beginSample()
{
    // Also here for callers that drive the engine without the processor's block; for them each
    // sample is a block's start.
    markAudioThread();
    // Inside a processor block, beginBlock has already taken the requests. Outside one they are
    // taken here, and their spared block and settle flag are dropped.
    if ((blockState.load(std::memory_order_relaxed) & 1u) == 0)
    {
        OutsideRequests ignored;
        takeOutsideRequests(ignored);
    }

    // The relaxed check skips the exchange in the usual case, and the acquire exchange pairs with
    // the release store in releaseAllNotes. Release-all runs before the per-note offs of the same
    // sample.
    if (pendingReleaseAll.load(std::memory_order_relaxed) &&
        pendingReleaseAll.exchange(false, std::memory_order_acquire))
        applyReleaseAll();

    for (int word = 0; word < 2; ++word)
    {
        if (pendingNoteOffs[word].load(std::memory_order_relaxed) == 0)
            continue;
        auto bits = pendingNoteOffs[word].exchange(0, std::memory_order_acquire);
        // Bit b of word w is note w x 64 + b; note 70, for example, is bit 6 of word 1.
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
        // This records the block of the players' latest key, which takeOutsideRequests checks
        // before it applies a posted player reset.
        lastPlayerKeyBlock = manualController->currentBlock;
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
    // Both controllers get the note-off whichever side plays at the moment.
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
    // The auto controller gets a separate note-off for every note from 0 to 127.
    for (int note = 0; note < 128; ++note)
        autoController->setNoteOff(note);
}
