#include "engine/ZarnDistortion.h"

#include "engine/FilterMath.h"
#include "engine/PolyphaseOversampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Three 2x stages between the base rate and eight times it; the steep order-8 stage sits next to
// the base rate in both directions.
std::unique_ptr<PolyphaseOversampler> makeOversampler()
{
    return std::make_unique<PolyphaseOversampler>(std::initializer_list<PolyphaseOversampler::StageSpec>{
        {8, 0.03999999910593033}, {4, 0.27000001072883606}, {4, 0.3849999997764826}});
}
} // namespace

ZarnDistortion::ZarnDistortion() : upsampler(makeOversampler()), downsampler(makeOversampler()) {}

ZarnDistortion::~ZarnDistortion() = default;

float ZarnDistortion::resetAfterFault() noexcept
{
    upsampler->clear();
    downsampler->clear();
    clipper.reset();
    return 0.0f;
}

bool ZarnDistortion::isAtRest() const noexcept
{
    // The clipper's memories come from float samples: with denormals flushed they are zero when
    // below the smallest normal float. (Without flushing, as under valgrind, denormals decay
    // towards zero for ever; the engine renders with them flushed.)
    constexpr double smallestNormal = std::numeric_limits<float>::min();
    return std::fabs(clipper.lastInput) < smallestNormal &&
           std::fabs(clipper.lastIntegral) < smallestNormal && upsampler->isClear() && downsampler->isClear();
}

float ZarnDistortion::process(float sample, float amount) noexcept
{
    if (!(amount > 0.0f))
        return sample;

    const float amountSquared = amount * amount;
    const float driven = sample * (60.0f * amountSquared * amountSquared + 1.0f);
    // A non-finite value would stay in the half-band filters' memories and spoil every later
    // sample: it is kept out, and the stage goes on as if it had just started.
    if (!FilterMath::isFinite(driven))
        return resetAfterFault();

    float twice[2], fourTimes[4], eightTimes[8];
    upsampler->upsample(0, driven, twice[0], twice[1]);
    upsampler->upsample(1, twice[0], fourTimes[0], fourTimes[1]);
    upsampler->upsample(1, twice[1], fourTimes[2], fourTimes[3]);
    for (int i = 0; i < 4; ++i)
        upsampler->upsample(2, fourTimes[i], eightTimes[2 * i], eightTimes[2 * i + 1]);

    for (float& x : eightTimes)
        x = (float)clipper.process((double)x);

    for (int i = 0; i < 4; ++i)
        fourTimes[i] = downsampler->downsample(0, eightTimes[2 * i], eightTimes[2 * i + 1]);
    twice[0] = downsampler->downsample(1, fourTimes[0], fourTimes[1]);
    twice[1] = downsampler->downsample(1, fourTimes[2], fourTimes[3]);
    const float wet = downsampler->downsample(2, twice[0], twice[1]);
    if (!FilterMath::isFinite(wet))
        return resetAfterFault();

    return driven + (wet - driven) * std::min(amount / wetRamp, 1.0f);
}
