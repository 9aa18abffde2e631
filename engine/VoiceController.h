#pragma once

#include "engine/ZarnMpeInterface.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class ParamHelper;
class LfoHandler;
class ManualVoiceController;
class AutoVoiceController;
struct MidiOutputProcessor;

// The engine's note router. A note-on goes to the arpeggiator/sequencer side while one of them is
// enabled (and neither step recording nor poly mode is on), else to the manual pool; a note-off
// goes to both sides. While the sequencer records, a manual note-on also writes a step.
//
// Note input normally arrives on the audio thread (the MIDI dispatch and the MPE input). Note-offs
// from any other thread (switching MPE on or off releases all 128 notes from the parameter
// listener or the MPE panel) are not applied there: they are collected in an atomic bit set and
// carried out by the audio thread at its next sample, so no voice or key list is touched by two
// threads. The audio thread is the one that renders the current block: a host may render
// consecutive blocks on different threads, so the processor marks it before the block's MIDI is
// dispatched (the constructing thread counts until the first block).
class VoiceController : public ZarnMpeInterface
{
public:
    VoiceController(float sampleRate, ParamHelper& params, LfoHandler& lfo, MidiOutputProcessor& midiOut);
    ~VoiceController() override;

    void setNoteOn(int channel, int note, float velocity) override;
    void setNoteOff(int note) override;
    bool isMono() override;
    // Switching MPE ends every note this way: one note-off per key would leave a key that the mono
    // pool holds twice (pressed on two channels) in its list, and the voice would glide back to it.
    void releaseAllNotes() override;

    void setSampleRate(float sampleRate);
    // True while the manual pool plays (and takes note-ons); false while the arpeggiator and
    // sequencer side does.
    bool manualSidePlays() const;
    // Audio thread, before the voices of an engine sample that something woke (and of every
    // sample while the arpeggiator and sequencer side plays): applies the note-offs requested
    // from other threads and marks the calling thread as the audio thread.
    void beginSample();
    // Called at the top of every block, before any of its MIDI is dispatched: the calling thread
    // becomes the audio thread, so the block's note-offs and note-ons act in buffer order.
    void markAudioThread();
    bool isAudioThread() const;

    // What another thread asked for, as the audio thread takes it at a block's start.
    struct OutsideRequests
    {
        bool settleSmoothers = false;
        // The first block whose notes began after the requests: they are spared.
        uint32_t firstSparedBlock = 0;
    };
    // The top of every block, before any of its MIDI: marks the audio thread and carries out what
    // other threads asked for since (resets, the number of voices); returns the rest.
    OutsideRequests beginBlock();
    // The end of every block.
    void endBlock();

    // Any thread. A request from the audio thread is carried out at its next sample, before that
    // sample's events, as before. One from another thread (a host restoring a state while a block
    // renders) waits for the start of the next block and never ends a note that began in the block
    // during which it came or later: where in a block another thread's request lands is a matter
    // of timing, the notes may not depend on it.
    // Both pools: "panic" pressed (`includingMonoVoice`, so a stuck mono note ends too) or any
    // other change of it, such as a preset load setting it back to 0 (the mono voice keeps its note).
    void requestResets(bool includingMonoVoice);
    // The arpeggiator and sequencer ("arpseqhold" off, "seqrecord" on).
    void requestPlayerReset();
    // The manual pool's voices, 1 or 6 ("polymode"); a change resets the pool.
    void requestVoiceCount(int count);
    // The engine's smoothers take their parameters' values (a restored state); only another
    // thread's request comes back from beginBlock, the audio thread's own is the engine's.
    bool requestSettleFromOutside();
    // Whether the arpeggiator and sequencer side took a key in `block` or later (audio thread).
    bool lastPlayerKeyBlockSince(uint32_t block) const;

    std::unique_ptr<ManualVoiceController> manualController;
    std::unique_ptr<AutoVoiceController> autoController;
    ParamHelper* paramHelper = nullptr;

private:
    void applyNoteOff(int note);
    void applyReleaseAll();

    enum OutsideFlags : uint64_t
    {
        outsideManualReset = 1u << 0,
        outsidePlayerReset = 1u << 1,
        outsideVoiceCount = 1u << 2,
        outsideSettle = 1u << 3,
        outsideMonoVoiceReset = 1u << 4
    };
    static constexpr uint64_t noOutsideRequests = 0;
    void postOutside(uint64_t flags);
    void takeOutsideRequests(OutsideRequests& taken);

    std::atomic<std::thread::id> audioThread{};
    std::atomic<uint64_t> pendingNoteOffs[2]{};
    std::atomic<bool> pendingReleaseAll{false};

    // Twice the number of blocks begun, plus one while a block renders (audio thread writes).
    std::atomic<uint64_t> blockState{0};
    // Another thread's requests: the flags in the low half, the first spared block in the high.
    std::atomic<uint64_t> outsideRequests{noOutsideRequests};
    std::atomic<int> outsideCount{0};
    // The block of the last key the arpeggiator and sequencer side took (audio thread).
    uint32_t lastPlayerKeyBlock = 0;
};
