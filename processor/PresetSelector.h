#pragma once

#include "processor/api/PresetSelectorInterface.h"

// Next, previous and program-change preset selection over one flat list: every preset file under
// the preset folder, in natural order of the full paths. The list is the shared listing of the preset
// folder (PresetFolderLister::listingIfReady). After a change outside the plug-in a step uses the
// last whole listing while the folder is walked again on the background walker; a current preset it
// does not hold, yet (saved there by another program) or any more (deleted by one), is placed where it
// stands or stood in the order, and a preset it holds that has gone is passed over. No folder is walked on
// the calling thread while an instance exists: before the first listing has been made on the background
// walker, a step or a selection waits for it at most a short moment, then returns false having done nothing;
// it is to be asked again later.
class PresetSelector
{
public:
    // The whole list; waits for the first listing when there is none yet, so not for the message
    // thread.
    static juce::Array<juce::File> getAllPresets(PresetSelectorInterface& loader);
    // Loads the preset `delta` places after the current one; nothing past either end. False when
    // the folder's first listing is not ready yet: nothing was done.
    static bool nextPreset(int delta, PresetSelectorInterface& loader);
    // Loads the preset at `number` (from 0) of the list; nothing when there is none. False as
    // nextPreset.
    static bool selectPresetByNumber(int number, PresetSelectorInterface& loader);
};
