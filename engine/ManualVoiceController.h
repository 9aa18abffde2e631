#pragma once

#include "engine/FilterLanes.h"
#include "engine/FixedList.h"
#include "engine/ParamHelper.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class ParamHelper;
class SynthVoice;
struct MidiOutputProcessor;

// The manual voice pool: twelve voices, of which voice 0 plays in mono mode (last-note priority
// over the held keys) and voices 0 to 5 in poly mode (reusing a voice that plays the key, else an
// idle voice, else stealing the oldest released voice, else the oldest voice). Note input and
// rendering run on the audio thread; activeVoiceCount and resetVoices may be written from any
// thread and are atomic.
class ManualVoiceController
{
public:
    static constexpr int numVoices = 12;
    static constexpr int monoVoiceCount = 1;
    static constexpr int polyVoiceCount = 6;
    // Bound on the keys remembered in mono mode. A key pressed twice is counted twice, so more
    // than 128 entries are possible with duplicated note-ons; past the bound the oldest is dropped.
    static constexpr int maxHeldNotes = 256;

    ManualVoiceController(float sampleRate, ParamHelper& params, MidiOutputProcessor& midiOut);
    virtual ~ManualVoiceController();

    virtual bool isMono() { return activeVoiceCount.load(std::memory_order_relaxed) < 2; }

    void setSampleRate(float sampleRate);
    void setNoteOn(int note, float velocity);
    void setNoteOff(int note);
    // Releases every voice and forgets every held key, including keys held more than once.
    void releaseAllKeys();
    // Sets the number of playable voices (1 or 6) and requests a reset when it changes.
    void setActiveVoiceCount(int count);
    // Sustain pedal as the MIDI dispatch last applied it; also sets every voice's flag.
    void setSustain(bool pressed);
    // The keys or voices counted for a recorded step's slide: held keys in mono mode, started
    // voices in poly mode.
    int getRecordingCount() const;
    // One engine sample of the manual side: LFO envelope mode, reset request, all 12 voices.
    // Afterwards atRest tells whether no voice sounded or is held.
    void process(float* left, float* right);
    // The "LFO" envelope mode's view of the LFO for one sample (part of process): whether it has
    // just turned positive.
    void followLfoGate();
    bool isLfoGated() const { return paramHelper->adsrMode == adsrModeLfo; }
    static constexpr int adsrModeLfo = 0;
    // Any thread: asks the audio thread to release the voices and forget the held keys at its next
    // sample (and wakes a resting engine for it). A mode switch leaves the mono voice its note;
    // panic and all-notes-off or all-sound-off end it too (`includingMonoVoice`), or a stuck mono
    // note could never be silenced.
    void requestReset(bool includingMonoVoice = false);
    // Audio thread: carries out a reset requested since (releases the voices beyond the mono one
    // in mono mode unless a request included it, all of them in poly mode, and forgets the held
    // keys).
    void applyPendingReset()
    {
        if (resetVoices.load(std::memory_order_relaxed) &&
            resetVoices.exchange(false, std::memory_order_acq_rel))
            performReset(resetMonoVoiceToo.exchange(false, std::memory_order_acq_rel));
    }

    // Audio thread: the voice that the next process() would render on its own, with nothing else to
    // do (no LFO envelope mode, no reset waiting, every other voice asleep), or null. Such a
    // sample is that voice's own, and leaves the side not at rest.
    SynthVoice* loneVoice() const noexcept;
    // Whether process() would look at one voice only (the others asleep).
    bool oneVoiceAwake() const noexcept
    {
        const std::uint32_t awake = ~asleep & allVoices;
        return awake != 0 && (awake & (awake - 1)) == 0;
    }

    // Audio thread: a reset requested by another thread, carried out at a block's start. It
    // spares the voices and keys that began in `firstSparedBlock` or later (see VoiceController).
    void resetSparing(uint32_t firstSparedBlock, bool includingMonoVoice);
    // Whether voice `index` started its note in `block` or later.
    bool startedSince(int index, uint32_t block) const
    {
        return blockNotBefore(voiceStartBlock[(size_t)index], block);
    }
    // Block numbers wrap; of two within half the range, the later one is the one ahead.
    static bool blockNotBefore(uint32_t block, uint32_t reference)
    {
        return (int32_t)(block - reference) >= 0;
    }

    SynthVoice& getVoice(int index) { return *voices[(size_t)index]; }

    std::array<std::unique_ptr<SynthVoice>, numVoices> voices;
    std::atomic<int> activeVoiceCount{numVoices};
    // Poly voices started and not yet found idle, most recently started first.
    FixedList<SynthVoice*, numVoices> voiceOrder;
    // Keys held in mono mode, most recent first.
    FixedList<int, maxHeldNotes> heldNotes;
    bool sustainHeld = false;
    ParamHelper* paramHelper = nullptr;
    bool lfoRetriggered = true;
    bool lfoHigh = false;
    std::atomic<bool> resetVoices{false};
    // Set before resetVoices by a request that ends the mono voice's note as well.
    std::atomic<bool> resetMonoVoiceToo{false};
    // The block being rendered, counted from 1 by the audio thread (0 without blocks).
    uint32_t currentBlock = 0;
    // No voice rendered in the last process() and none is held (key or pedal): until a note,
    // the pedal or a reset, a sample of this side renders nothing and changes nothing but the
    // LFO gate's view (followLfoGate).
    bool atRest = false;
    // The rendered voices' filter state in lane order between samples.
    FilterLanes::Residence filterLanes;
    // Has process() look at every voice again, as every entry point here that could make a voice
    // sound or be held does (audio thread).
    void wakeVoices() noexcept { asleep = 0; }

private:
    // One bit per voice that process() found silent and not held: left out until wakeVoices().
    std::uint32_t asleep = 0;
    // The block in which each voice last started a note, and in which each key was last pressed.
    std::array<uint32_t, numVoices> voiceStartBlock{};
    std::array<uint32_t, 128> keyBlock{};
    static constexpr std::uint32_t allVoices = (1u << numVoices) - 1;

    void monoNoteOn(int note, float velocity);
    void monoNoteOff(int note);
    void polyNoteOn(int note, float velocity);
    void polyNoteOff(int note);
    void performReset(bool includingMonoVoice);
    void stampStart(const SynthVoice* voice, int note);
};
