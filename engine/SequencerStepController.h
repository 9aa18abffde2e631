#pragma once

#include "engine/SequencerStep.h"

#include <array>
#include <atomic>

// The store of the sequencer pattern: 96 steps, the number of steps in use, a changed flag for
// the step editor and the index of the step playing now. Shared by the engine, the state
// reader and writer, the step editor and the MIDI export.
class SequencerStepController
{
public:
    static constexpr int maxSteps = 96;

    SequencerStepController();

    // The step at index, with the index clamped to 0..95, so that no count or position read
    // from a preset, the editor or another thread can reach outside the store.
    SequencerStep& getStep(int index) noexcept;
    const SequencerStep& getStep(int index) const noexcept;

    // The number of steps in use, clamped to 1..96 whatever was stored.
    int getNumberOfSteps() const noexcept { return clampStepCount(numberOfSteps.load()); }
    // Stores a step count (clamped to 1..96) and marks the store changed.
    void setNumberOfSteps(int count) noexcept;

    // "resetseq": every step back to its initial values; marks the store changed.
    void resetSteps() noexcept;

    static int clampStepCount(int count) noexcept
    {
        return count < 1 ? 1 : (count > maxSteps ? maxSteps : count);
    }
    static int clampStepIndex(int index) noexcept
    {
        return index < 0 ? 0 : (index >= maxSteps ? maxSteps - 1 : index);
    }

    // Number of steps in use. Any thread may write it; readers go through getNumberOfSteps().
    std::atomic<int> numberOfSteps{maxSteps};
    // Set whenever the steps or the step position change; the step editor clears it.
    std::atomic<bool> changed{true};
    // Index of the step playing now, for display.
    std::atomic<int> currentStep{0};

private:
    std::array<SequencerStep, maxSteps> steps;
};
