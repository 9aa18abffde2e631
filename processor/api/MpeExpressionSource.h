#pragma once

#include "processor/api/MpeNoteState.h"
#include "processor/api/MpeSettings.h"

// The per-note MPE expression records and the MPE settings block, as the voices read them. The MPE
// processor implements it; a voice holds the record of its key while the key plays. Implementations
// are never deleted through this interface, hence the protected, non-virtual destructor.
class MpeExpressionSource
{
public:
    // The record of a MIDI note; a note outside 0..127 gets a neutral record that nobody writes.
    virtual MpeNoteState& getNoteState(int note) noexcept = 0;
    virtual const MpeSettings& getMpeSettings() const noexcept = 0;

protected:
    ~MpeExpressionSource() = default;
};
