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
    // Ends every note, also a key that is held more than once (the same key on two channels).
    virtual void releaseAllNotes()
    {
        for (int note = 0; note < 128; ++note)
            setNoteOff(note);
    }
};
