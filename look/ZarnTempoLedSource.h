#pragma once

// What the tempo LED needs to know about the LFO. The LFO is stepped by the audio thread, so
// implementations read values published through atomics; the LED reads them on the message thread.
class ZarnTempoLedSource
{
public:
    virtual ~ZarnTempoLedSource() = default;
    // The LFO's triangle, -1..1.
    virtual double getTriangleValue() const noexcept = 0;
    // The LFO's rate in Hz.
    virtual double getRateHz() const noexcept = 0;
};
