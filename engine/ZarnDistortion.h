#pragma once

#include "engine/ZarnHardClipper.h"

#include <memory>

class PolyphaseOversampler;

// The engine's distortion stage: drives the voice sum by the amount, hard-clips it at eight
// times the sample rate with the anti-aliased clipper, and blends the clipped signal in over
// the first fifth of the amount range. Audio thread only.
class ZarnDistortion
{
public:
    ZarnDistortion();
    virtual ~ZarnDistortion();

    // One sample. amount is the raw "distortionamount" value, 0..1. At amount 0 (or below) the
    // sample passes unchanged and no state moves. A non-finite input (or one that overflows when
    // driven) gives 0 and clears the stage's state, so the next finite sample sounds again.
    float process(float sample, float amount) noexcept;
    // Every memory of the stage is zero: a silent input gives silence and leaves the stage as it
    // is, so silence need not be processed at all.
    bool isAtRest() const noexcept;

    ZarnHardClipper clipper;
    std::unique_ptr<PolyphaseOversampler> upsampler;
    std::unique_ptr<PolyphaseOversampler> downsampler;
    // The amount at which the blend reaches fully clipped.
    float wetRamp = 0.2f;

private:
    float resetAfterFault() noexcept;
};
