#pragma once

// Placeholder for the MIDI cursor and parameter-change queue; replaced by its full implementation.
class ZarnMidiProcessorBase
{
public:
    virtual ~ZarnMidiProcessorBase() = default;
};
