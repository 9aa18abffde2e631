/*
 * Passes each press to the base button first, then opens the preset load dialog if a core is
 * attached.
 */
#include "editor/ZarnLoadSequencerPreset.h"

ZarnLoadSequencerPreset::ZarnLoadSequencerPreset() = default;

ZarnLoadSequencerPreset::~ZarnLoadSequencerPreset() = default;

void ZarnLoadSequencerPreset::mouseDown(const juce::MouseEvent& e)
{
    ZarnButtonComponent::mouseDown(e);
    if (core != nullptr)
        presetDialogs.presetLoad(*core, true);
}
