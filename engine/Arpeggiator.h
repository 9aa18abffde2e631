#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ParamHelper;
class SynthVoice;
struct MidiOutputProcessor;
struct SequencerStep;

// Plays the held keys one per step through a voice of its own, in one of seven orders:
// 0 up, 1 up-down, 2 up-down with the ends repeated, 3 down, 4 most recent first, 5 random,
// 6 in the order of pressing.
//
// Everything here runs on the audio thread. Changes that other threads ask for (order, hold,
// reset) arrive through AutoVoiceController's requests, which the audio thread carries out.
class Arpeggiator
{
public:
    static constexpr int maxKeys = 128;
    static constexpr int maxOrderLength = 512;

    Arpeggiator(ParamHelper& params, float sampleRate, MidiOutputProcessor& midiOut);
    ~Arpeggiator();

    void setSampleRate(float sampleRate);

    // Adds a key at the front of the key list unless it is there already. Never allocates.
    void addKey(int key) noexcept;
    // Removes a key from the key list.
    void removeKey(int key) noexcept;

    // Rebuilds the order that plays. With keepHeld while hold is on, the held set is re-ordered
    // as it stands and the key list is not read.
    void calculateSortedArpeggiatorNotes(bool keepHeld) noexcept;

    // Plays one step; true when the step position must advance.
    bool triggerNextNote(const SequencerStep& step) noexcept;

    // The reset a request asks for: forgets all keys and releases the voice (with a note-off on
    // the MIDI output, so nothing hangs there).
    void performReset() noexcept;

    SynthVoice& getVoice() noexcept { return *voice; }
    int getSortedCount() const noexcept { return sortedCount; }
    const int* getSortedNotes() const noexcept { return sortedNotes.data(); }
    const std::vector<int>& getKeys() const noexcept { return notes; }

    ParamHelper& paramHelper;
    std::unique_ptr<SynthVoice> voice;
    // Generator of the random order.
    std::uint32_t randomSeed = 1;
    // Held keys without duplicates, most recent first (capacity reserved for every key).
    std::vector<int> notes;
    // The order that plays, and the order being built (and, while hold is on, the held set).
    std::array<int, maxOrderLength> sortedNotes{};
    std::array<int, maxOrderLength> workNotes{};
    // Index into sortedNotes of the note to play next.
    int position = 0;
    // Entries in sortedNotes; 0 = nothing to play.
    int sortedCount = 0;
    bool hold = false;
    // Order, 0..6.
    int mode = 0;
    // Keys that entered the last order.
    int rawCount = 0;
    // Set from any thread; carried out by the audio thread on its next sample.
    std::atomic<bool> resetRequested{false};
};
