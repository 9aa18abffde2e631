#pragma once

#include "engine/LfoHandler.h"
#include "look/ZarnTempoLedSource.h"

// The tempo LED's view of the engine's LFO: the triangle and rate the LFO publishes atomically
// for readers outside the audio thread. The LFO must outlive this object.
class LfoTempoLedSource : public ZarnTempoLedSource
{
public:
    explicit LfoTempoLedSource(const LfoHandler& lfoToRead) : lfo(lfoToRead) {}

    double getTriangleValue() const noexcept override { return (double)lfo.getTriangleValue(); }
    double getRateHz() const noexcept override { return lfo.getRateHz(); }

private:
    const LfoHandler& lfo;
};
