/*
 * Gives each of the 96 steps its fixed index and shuffle flag at construction. Step access clamps
 * the index, and count changes and resets raise the changed flag for the step editor.
 */
#include "engine/SequencerStepController.h"

#include <cstddef>

SequencerStepController::SequencerStepController()
{
    for (int i = 0; i < maxSteps; ++i)
    {
        steps[static_cast<std::size_t>(i)].index = i;
        // Odd indices, meaning the 2nd, 4th and so on step, are the shuffled ones.
        steps[static_cast<std::size_t>(i)].shuffled = (i % 2) == 1;
    }
}

SequencerStep& SequencerStepController::getStep(int index) noexcept
{
    return steps[static_cast<std::size_t>(clampStepIndex(index))];
}

const SequencerStep& SequencerStepController::getStep(int index) const noexcept
{
    return steps[static_cast<std::size_t>(clampStepIndex(index))];
}

void SequencerStepController::setNumberOfSteps(int count) noexcept
{
    numberOfSteps = clampStepCount(count);
    changed = true;
}

void SequencerStepController::resetSteps() noexcept
{
    for (auto& step : steps)
        step.reset();
    changed = true;
}
