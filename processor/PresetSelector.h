#pragma once

#include "processor/api/PresetSelectorInterface.h"

// Next, previous and program-change preset selection over one flat list: every preset file under
// the preset folder, in natural order of the full paths. The list is the shared listing of the preset
// folder (PresetFolderLister::sharedListing). After a change outside the plug-in a step uses the last
// whole listing while the folder is walked again on the background walker; a current preset it does
// not hold yet is placed where the new listing will hold it, and a preset it holds that has gone is
// passed over.
class PresetSelector
{
public:
    static juce::Array<juce::File> getAllPresets(PresetSelectorInterface& loader);
    // Loads the preset `delta` places after the current one; nothing past either end.
    static void nextPreset(int delta, PresetSelectorInterface& loader);
    // Loads the preset at `number` (from 0) of the list; nothing when there is none.
    static void selectPresetByNumber(int number, PresetSelectorInterface& loader);
};
