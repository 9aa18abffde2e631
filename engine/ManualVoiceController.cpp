/*
 * Owns the voice pool and decides which voice plays each key. With fewer than two active voices,
 * every note goes to voice 0, and a list of held keys gives last-note priority. Otherwise
 * voiceOrder keeps the sounding voices, most recent first, and a new note reuses a voice, takes an
 * idle one or steals one. stampStart() records the block in which each voice and key began, so
 * resetSparing() can keep the recent ones. Reset requests from other threads are only flags until
 * process() runs, and process() renders only awake voices that are not silent.
 */
#include "engine/ManualVoiceController.h"

#include "engine/ParamHelper.h"
#include "engine/SynthVoice.h"

namespace
{
constexpr int envelopeIdle = 4;
constexpr int adsrModeGate = 1;

bool isIdle(const SynthVoice& voice)
{
    return voice.ampEnvelope.state == envelopeIdle;
}
} // namespace

ManualVoiceController::ManualVoiceController(float sampleRate, ParamHelper& params,
                                             MidiOutputProcessor& midiOut)
    : paramHelper(&params)
{
    for (int i = 0; i < numVoices; ++i)
        voices[(size_t)i] = std::make_unique<SynthVoice>(sampleRate, params, i, midiOut);
    // Runs only after every voice exists, because it touches each one.
    setSampleRate(sampleRate);
}

ManualVoiceController::~ManualVoiceController()
{
    for (auto& voice : voices)
        voice.reset();
}

void ManualVoiceController::setSampleRate(float sampleRate)
{
    wakeVoices();
    for (auto& voice : voices)
        voice->setSampleRate(sampleRate);
}

void ManualVoiceController::setActiveVoiceCount(int count)
{
    // exchange() returns the old count, so only a real change requests a reset, for example going
    // from 1 to 4, which moves notes from the mono path to the poly path.
    if (activeVoiceCount.exchange(count, std::memory_order_relaxed) != count)
        requestReset();
}

void ManualVoiceController::requestReset(bool includingMonoVoice)
{
    if (includingMonoVoice)
        resetMonoVoiceToo.store(true, std::memory_order_relaxed);
    resetVoices.store(true, std::memory_order_release);
    paramHelper->wakeEngine();
}

void ManualVoiceController::setSustain(bool pressed)
{
    // A repeated pedal state is ignored. Otherwise the engine and the voices are woken before each
    // voice's flag changes.
    if (sustainHeld == pressed)
        return;
    paramHelper->wakeEngine();
    wakeVoices();
    sustainHeld = pressed;
    for (auto& voice : voices)
        voice->sustainHeld = pressed;
}

int ManualVoiceController::getRecordingCount() const
{
    // In mono mode this counts held keys; in poly mode it counts the voices in voiceOrder.
    return activeVoiceCount.load(std::memory_order_relaxed) < 2 ? heldNotes.size() : voiceOrder.size();
}

void ManualVoiceController::setNoteOn(int note, float velocity)
{
    wakeVoices();
    if (activeVoiceCount.load(std::memory_order_relaxed) < 2)
        monoNoteOn(note, velocity);
    else
        polyNoteOn(note, velocity);
}

void ManualVoiceController::setNoteOff(int note)
{
    wakeVoices();
    if (activeVoiceCount.load(std::memory_order_relaxed) < 2)
        monoNoteOff(note);
    else
        polyNoteOff(note);
}

void ManualVoiceController::releaseAllKeys()
{
    wakeVoices();
    // voiceOrder is left unchanged here; released voices drop out of it at a later poly note-on,
    // once they are idle.
    heldNotes.clear();
    for (auto& voice : voices)
        voice->releaseNote();
}

void ManualVoiceController::stampStart(const SynthVoice* voice, int note)
{
    for (int i = 0; i < numVoices; ++i)
        if (voices[(size_t)i].get() == voice)
            voiceStartBlock[(size_t)i] = currentBlock;
    // note & 127 keeps the index within keyBlock, so 130 maps to 2. A pointer that is not in the
    // pool stamps only the key.
    keyBlock[(size_t)(note & 127)] = currentBlock;
}

void ManualVoiceController::monoNoteOn(int note, float velocity)
{
    // Worked out before the new key is added, so legato applies only in gate mode with another key
    // already held.
    const bool legato = paramHelper->adsrMode == adsrModeGate && !heldNotes.empty();
    // The newest key goes at the front, which gives last-note priority.
    heldNotes.insertFront(note);
    stampStart(voices[0].get(), note);
    voices[0]->setNoteOn(note, note, false, velocity, legato);
}

void ManualVoiceController::monoNoteOff(int note)
{
    // Releasing a key that is not held leaves the list unchanged.
    heldNotes.removeFirst(note);
    auto& voice = *voices[0];
    if (heldNotes.empty())
    {
        voice.releaseNote();
        return;
    }
    const int mostRecent = heldNotes.front();
    // Example: hold 60, press 64, release 64. The front key is now 60, so voice 0 returns to 60
    // and keeps its velocity. If 60 is released instead, 64 keeps sounding untouched.
    if (voice.note != mostRecent)
        voice.setNoteOn(mostRecent, mostRecent, true, SynthVoice::keepVelocity,
                        paramHelper->adsrMode == adsrModeGate);
}

void ManualVoiceController::polyNoteOn(int note, float velocity)
{
    // Drops voices whose envelopes have finished, so the list holds only sounding voices.
    voiceOrder.removeIf([](SynthVoice* voice) { return isIdle(*voice); });
    const bool legato = paramHelper->adsrMode == adsrModeGate && !voiceOrder.empty();

    SynthVoice* chosen = nullptr;
    // When nothing is sounding, voice 0 takes the note.
    if (voiceOrder.empty())
    {
        chosen = voices[0].get();
        voiceOrder.insertFront(chosen);
    }

    // A key that is already sounding is restarted on its own voice rather than doubled.
    if (chosen == nullptr)
        for (int i = 0; i < voiceOrder.size(); ++i)
            if (voiceOrder[i]->note == note)
            {
                chosen = voiceOrder[i];
                break;
            }

    if (chosen == nullptr)
    {
        // Only the first count voices are searched, with count clamped to 1..numVoices.
        const int count = juce::jlimit(1, numVoices, activeVoiceCount.load(std::memory_order_relaxed));
        for (int i = 0; i < count; ++i)
            if (isIdle(*voices[(size_t)i]))
            {
                chosen = voices[(size_t)i].get();
                // An idle voice can still be listed when it went idle after the sweep above.
                voiceOrder.removeFirst(chosen);
                voiceOrder.insertFront(chosen);
                break;
            }
    }

    if (chosen == nullptr)
    {
        // Steals the oldest voice whose gate is off, searching from the back. If every listed
        // voice is gated, the oldest voice of all is taken.
        int stealIndex = voiceOrder.size() - 1;
        for (int i = voiceOrder.size() - 1; i >= 0; --i)
            if (!voiceOrder[i]->gateOn)
            {
                stealIndex = i;
                break;
            }
        chosen = voiceOrder[stealIndex];
        voiceOrder.removeAt(stealIndex);
        voiceOrder.insertFront(chosen);
    }

    stampStart(chosen, note);
    chosen->setNoteOn(note, note, false, velocity, legato);
}

void ManualVoiceController::polyNoteOff(int note)
{
    // Releases every voice on that note, whether it is listed or not.
    for (auto& voice : voices)
        if (voice->note == note)
            voice->releaseNote();
}

void ManualVoiceController::performReset(bool includingMonoVoice)
{
    wakeVoices();
    // In mono mode, voice 0 is spared unless includingMonoVoice is set.
    const int first = isMono() && !includingMonoVoice ? 1 : 0;
    for (int i = first; i < numVoices; ++i)
        voices[(size_t)i]->releaseNote();
    heldNotes.clear();
}

void ManualVoiceController::resetSparing(uint32_t firstSparedBlock, bool includingMonoVoice)
{
    wakeVoices();
    paramHelper->wakeEngine();
    const int first = isMono() && !includingMonoVoice ? 1 : 0;
    // A voice or key is dropped when blockNotBefore(its stamp, firstSparedBlock) is false. Both
    // stamps come from stampStart(), so voices and held keys are judged by the same rule.
    for (int i = first; i < numVoices; ++i)
        if (!blockNotBefore(voiceStartBlock[(size_t)i], firstSparedBlock))
            voices[(size_t)i]->releaseNote();
    heldNotes.removeIf([this, firstSparedBlock](int key)
                       { return !blockNotBefore(keyBlock[(size_t)(key & 127)], firstSparedBlock); });
}

void ManualVoiceController::followLfoGate()
{
    if (isLfoGated())
    {
        // lfoRetriggered is false only on the first positive sample of each positive half. For
        // sine values -0.1, 0.05 and 0.1, lfoHigh becomes false, true, true and lfoRetriggered
        // becomes false on the second sample and true on the third.
        if (paramHelper->lfoSine > 0.0f)
        {
            if (!lfoHigh)
            {
                lfoRetriggered = false;
                lfoHigh = true;
            }
            else
            {
                lfoRetriggered = true;
            }
        }
        else
        {
            lfoHigh = false;
        }
    }
}

SynthVoice* ManualVoiceController::loneVoice() const noexcept
{
    if (isLfoGated() || resetVoices.load(std::memory_order_relaxed))
        return nullptr;
    if (!oneVoiceAwake())
        return nullptr;
    // Index of the lowest awake voice: if every bit but bit 3 is asleep, this is voice 3.
    SynthVoice* voice = voices[(size_t)__builtin_ctz(~asleep & allVoices)].get();
    return voice->isSilent() ? nullptr : voice;
}

void ManualVoiceController::process(float* left, float* right)
{
    // Read once, so every voice sees the same LFO sample.
    const bool lfoMode = paramHelper->adsrMode == adsrModeLfo;
    const float sine = paramHelper->lfoSine;
    // Runs before the loop, so lfoRetriggered already reflects this sample.
    followLfoGate();

    // Runs before any voice is looked at or rendered.
    applyPendingReset();

    // The LFO gating touches only each voice's own state, so it can run for all voices first; the
    // voices then render together with their filters side by side (the same samples as one
    // voice after another). Voices that have fallen silent are left out: most of the twelve are,
    // most of the time. A silent voice that nothing holds stays so until a note, the pedal or a
    // reset reaches this pool, so it is not even looked at until then.
    SynthVoice* rendered[numVoices];
    int count = 0;
    bool held = false;
    // awake &= awake - 1 clears the lowest set bit, so a mask of 0b1010 visits voice 1 and then
    // voice 3.
    for (std::uint32_t awake = ~asleep & allVoices; awake != 0; awake &= awake - 1)
    {
        const int i = __builtin_ctz(awake);
        auto& voice = *voices[(size_t)i];
        // Held voices restart with their own note and velocity on the first positive sample, and
        // are marked closed while the sine is at or below 0.
        if (lfoMode && (voice.gateOn || voice.sustainHeld))
        {
            if (sine > 0.0f && !lfoRetriggered)
                voice.setNoteOn(voice.note, voice.note, false, voice.velocity, false);
            else if (sine <= 0.0f)
                voice.lfoGateClosed = true;
        }
        const bool voiceHeld = voice.gateOn || voice.sustainHeld;
        if (!voice.isSilent())
            rendered[count++] = &voice;
        else if (!voiceHeld)
            asleep |= 1u << i;
        held = held || voiceHeld;
    }
    // At rest only when no voice was rendered and none is held.
    atRest = count == 0 && !held;
    SynthVoice::processVoices(rendered, count, left, right, nullptr, &filterLanes);
}
