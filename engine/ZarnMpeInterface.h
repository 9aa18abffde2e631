#pragma once

// The note input of the engine: the MIDI dispatch, the MPE input and the MPE settings panel start
// and stop notes through it. `channel` is accepted for the MPE input and not used by the engine.
class ZarnMpeInterface
{
public:
    virtual ~ZarnMpeInterface() = default;
    virtual void setNoteOn(int channel, int note, float velocity) = 0;
    virtual void setNoteOff(int note) = 0;
    virtual bool isMono() = 0;
};
