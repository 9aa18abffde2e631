/*
 * Designs each requested stage's half-band coefficients once, in double precision, and keeps a
 * float copy for the filters to run on. clear() and isClear() walk the whole stage array, used or
 * not, in both directions.
 */
#include "engine/PolyphaseOversampler.h"

#include "engine/HalfbandDesigner.h"

#include <algorithm>
#include <cmath>

PolyphaseOversampler::PolyphaseOversampler(std::initializer_list<StageSpec> specs)
{
    for (const auto& spec : specs)
    {
        // Specs past maxStages are dropped rather than overrunning the fixed stage array.
        if (numStages == maxStages)
            break;

        auto& stage = stages[(size_t)numStages++];
        stage.order = std::clamp(spec.order, 1, maxOrder);
        // A NaN or infinite bandwidth falls back to 0.1. A finite one is kept strictly inside
        // 0..0.5, so 0.6 becomes 0.4999 and 0 becomes 1e-4.
        const double tbw = std::isfinite(spec.transitionBandwidth)
                               ? std::clamp(spec.transitionBandwidth, 1e-4, 0.4999)
                               : 0.1;
        HalfbandDesigner::computeCoefsSpecOrderTbw(stage.design.data(), stage.order, tbw);
        for (int i = 0; i < stage.order; ++i)
            stage.coefs[(size_t)i] = (float)stage.design[(size_t)i];
    }
}

bool PolyphaseOversampler::isClear() const noexcept
{
    for (const auto& stage : stages)
        if (!stage.up.isClear() || !stage.down.isClear())
            return false;
    return true;
}

void PolyphaseOversampler::clear() noexcept
{
    for (auto& stage : stages)
    {
        stage.up.clear();
        stage.down.clear();
    }
}
