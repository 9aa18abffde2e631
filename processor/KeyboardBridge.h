#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

// Carries notes between the on-screen keyboards (message thread) and the audio thread without a
// lock: notes played on the on-screen MIDI keyboard's state, and the notes and expression of the
// on-screen MPE keyboard (posted as MIDI with postFromEditor), go to the audio thread through one
// lock-free FIFO and are merged into the next block's MIDI before it is dispatched; the notes that
// arrive with the host's MIDI go back through another FIFO, so that the keyboard shows them. The
// message thread side runs on a 10 ms timer.
class KeyboardBridge : private juce::MidiKeyboardState::Listener, private juce::Timer
{
public:
    explicit KeyboardBridge(juce::MidiKeyboardState& state);
    ~KeyboardBridge() override;

    // Audio thread, once per block: reports the incoming notes to the keyboard and adds the
    // on-screen keyboard's notes since the last block to `midi`, spread over the block.
    void processBlock(juce::MidiBuffer& midi, int numSamples) noexcept;

    // Message thread: shows the notes the audio thread reported (called by the timer; public for
    // tests that have no running message loop).
    void updateDisplay();

    // Message thread only (the FIFO has one producer): queues a channel message of two or three
    // bytes (note on and off, pitch bend, channel pressure, controller) for the next block. Returns
    // false for any other message and when the queue has no room. Expression messages are refused
    // while the queue is nearly full, so a flood of them never crowds out a note-off.
    bool postFromEditor(const juce::MidiMessage& message) noexcept;

    static constexpr int queueCapacity = 1024;
    // Free slots kept for notes once expression is refused.
    static constexpr int slotsKeptForNotes = 128;

private:
    // One short channel message; `size` is 2 for channel pressure and program change, else 3.
    struct NoteEvent
    {
        juce::uint8 status = 0, note = 0, velocity = 0, size = 3;
    };

    class Fifo
    {
    public:
        bool push(const NoteEvent& event) noexcept;
        bool pop(NoteEvent& event) noexcept;
        int size() const noexcept { return fifo.getNumReady(); }
        int freeSpace() const noexcept { return fifo.getFreeSpace(); }

    private:
        static constexpr int capacity = queueCapacity;
        juce::AbstractFifo fifo{capacity};
        std::array<NoteEvent, capacity> events;
    };

    void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void timerCallback() override { updateDisplay(); }

    juce::MidiKeyboardState& state;
    Fifo toAudio, toDisplay;
    // Set while the timer replays incoming notes into the state, so they are not sent back.
    bool showingIncoming = false;
};
