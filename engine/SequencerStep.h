#pragma once

#include <atomic>

// One step of the sequencer pattern. The editor, the state reader and the engine's parameter
// listener write steps on their own threads while the audio thread plays them, so every field
// that can change is an atomic: a value written elsewhere is seen whole on the next sample.
struct SequencerStep
{
    SequencerStep() = default;
    SequencerStep(const SequencerStep&) = delete;
    SequencerStep& operator=(const SequencerStep&) = delete;

    // The values "resetseq" gives every step (slide, envelope slide and rest off, no offset,
    // velocity 0.5, one step long). The index and the shuffled flag stay.
    void reset()
    {
        slide = false;
        slideadsr = false;
        pause = false;
        noteoffset = 0;
        velocity = 0.5f;
        length = 1.0f;
    }

    // Copies the musical values of another step (not its index or shuffled flag).
    void copyValuesFrom(const SequencerStep& other)
    {
        slide = other.slide.load();
        slideadsr = other.slideadsr.load();
        pause = other.pause.load();
        noteoffset = other.noteoffset.load();
        velocity = other.velocity.load();
        length = other.length.load();
    }

    // Glide into this step's note.
    std::atomic<bool> slide{false};
    // Legato into this step: the envelopes are not retriggered, and the note is never cut short
    // by its length.
    std::atomic<bool> slideadsr{false};
    // A rest: the running note is released and nothing new starts.
    std::atomic<bool> pause{false};
    // Semitones added to the held key (sequencer only).
    std::atomic<int> noteoffset{0};
    // Note-on velocity, 0..1.
    std::atomic<float> velocity{0.5f};
    // Note length in steps; 0.95 or more holds the note to the next step.
    std::atomic<float> length{1.0f};
    // Odd steps (the 2nd, 4th, ...) are delayed by the shuffle amount.
    std::atomic<bool> shuffled{false};
    // Position in the store, 0..95; fixed once the store is built.
    int index = 0;
};
