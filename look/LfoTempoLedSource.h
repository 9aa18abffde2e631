#pragma once

#include "processor/api/LfoReadout.h"
#include "look/ZarnTempoLedSource.h"

// The tempo LED's view of the engine's LFO: the triangle and rate the LFO publishes atomically
// for readers outside the audio thread. The LFO must outlive this object.
class LfoTempoLedSource : public ZarnTempoLedSource
{
public:
    explicit LfoTempoLedSource(const LfoReadout& lfoToRead) : lfo(lfoToRead) {}

    double getTriangleValue() const noexcept override { return (double)lfo.getTriangleValue(); }
    double getRateHz() const noexcept override { return lfo.getRateHz(); }

private:
    const LfoReadout& lfo;
};
