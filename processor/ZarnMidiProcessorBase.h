#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ITreeStateWrapper.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

// What the MIDI road needs on the audio thread.
//
// The block's MIDI cursor: the look-ahead event that the per-sample dispatch compares with the
// sample index. startBlock primes it for a block's buffer; fetchNextEvent moves it on.
//
// Parameter values that arrive as MIDI (pitch bend, modulation wheel, learned controllers):
// notifyHostAboutParameterChange either applies the change at once (offline rendering) or queues
// it for the 20 ms timer, which sets the parameters on the message thread in the order the changes
// were queued, each with its own listener calls. The queue is a fixed-capacity single-producer,
// single-consumer ring (producer: the audio thread; consumer: the timer), so the audio thread
// never allocates, locks or waits. When the ring is full (the message thread has been blocked for
// a long time), a further change is not dropped: it is kept as the newest value of its parameter
// in a fixed table (later changes of that parameter join it there until it is applied) and applied
// after the queued changes on the next timer run, so every parameter still ends at the last value
// MIDI gave it, in order; only the intermediate values of the coalesced changes are lost.
class ZarnMidiProcessorBase : public juce::Timer
{
public:
    static constexpr int queueCapacity = 4096;
    static constexpr int overflowSlots = 128;

    explicit ZarnMidiProcessorBase(ITreeStateWrapper& parameters);
    ~ZarnMidiProcessorBase() override;

    // The parameter with this id takes the normalised value. async: queue for the timer (real
    // time); otherwise set it and notify its listeners now, on the calling thread. The id is only
    // read (no copy), so the audio thread may pass one of the id constants.
    void notifyHostAboutParameterChange(const juce::String& parameterId, float value, bool async);

    // Applies every queued change in order (message thread).
    void timerCallback() override;

    // Number of changes queued and not yet applied (approximate while the producer runs).
    int getNumPendingChanges() const noexcept;

    // A MIDI program change (audio thread): the next timer run calls onProgramChange on the
    // message thread. Posting a message from the audio thread would take the message queue's lock
    // and make a system call; a flag does neither. Several requests before the timer runs make one
    // call.
    void requestProgramChange() noexcept { programChangePending.store(true, std::memory_order_release); }
    std::function<void()> onProgramChange;

    //==============================================================================
    // The MIDI cursor (audio thread only).

    // Points the cursor at a block's buffer and fetches its first event. The buffer must stay
    // unchanged until the block's samples are dispatched.
    void startBlock(const juce::MidiBuffer& buffer);
    // Fetches the next event of the block into pendingEvent; false at the end.
    bool fetchNextEvent();

    bool hasPendingEvent = false;
    int pendingEventPosition = 0;
    juce::MidiMessage pendingEvent;
    juce::MidiBufferIterator blockIterator;
    juce::MidiBufferIterator blockEnd;

    ITreeStateWrapper* parameters = nullptr;

private:
    struct Change
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float value = 0.0f;
    };

    struct OverflowSlot
    {
        std::atomic<juce::RangedAudioParameter*> parameter{nullptr};
        // The waiting value's bits and a pending flag in one word, so the consumer takes a value and
        // clears the flag in one step: a value is never applied twice or lost between the two.
        std::atomic<uint64_t> state{0};
        // The ring position the value follows: it is applied once the ring is drained that far.
        // Written by the producer only while no value is pending.
        std::atomic<uint32_t> position{0};

        static constexpr uint64_t pendingFlag = uint64_t{1} << 32;
        bool isPending() const noexcept { return (state.load(std::memory_order_acquire) & pendingFlag) != 0; }
    };

    static void apply(juce::RangedAudioParameter& parameter, float value);
    void keepOverflow(juce::RangedAudioParameter& parameter, float value, uint32_t position) noexcept;
    bool hasOverflowFor(const juce::RangedAudioParameter& parameter) const noexcept;

    std::array<Change, queueCapacity> ring;
    // Monotonic counters: the producer writes `written`, the consumer `read`.
    std::atomic<uint32_t> written{0};
    std::atomic<uint32_t> read{0};
    std::array<OverflowSlot, overflowSlots> overflow;
    std::atomic<bool> overflowUsed{false};
    std::atomic<bool> programChangePending{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnMidiProcessorBase)
};
