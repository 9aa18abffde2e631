/*
 * Maps a note offset to its name: -60 gives entry 0 ("C-5"), 127 gives entry 187 ("G10").
 */
#include "processor/api/ZarnConstants.h"

const juce::String& getNoteNameForOffset(int noteOffset) noexcept
{
    return midiNoteMap[juce::jlimit(-60, 127, noteOffset) + midiNoteMapOffsetZero];
}
