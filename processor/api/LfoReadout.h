#pragma once

// What the editor's tempo LED reads of the engine's LFO, from the message thread while audio runs:
// both values are published lock-free by the audio thread. Implementations are never deleted through
// this interface, hence the protected, non-virtual destructor.
class LfoReadout
{
public:
    virtual double getRateHz() const noexcept = 0;
    virtual float getTriangleValue() const noexcept = 0;

protected:
    ~LfoReadout() = default;
};
