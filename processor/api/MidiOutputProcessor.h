#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The note events the voices produce in the current block. The voices append 3-byte note
// messages at samplePosition; the processor advances samplePosition once per rendered sample
// and hands the buffer to the host at the end of the block. Audio thread only.
struct MidiOutputProcessor
{
    MidiOutputProcessor() { buffer.ensureSize(midiOutputReserveBytes); }

    // Enough room for far more note events than a block can hold, so that adding events on the
    // audio thread never has to grow the buffer.
    static constexpr size_t midiOutputReserveBytes = 64 * 1024;

    juce::MidiBuffer buffer;
    int samplePosition = 0;
    bool enabled = true;
};
