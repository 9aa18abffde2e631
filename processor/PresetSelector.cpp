#include "processor/PresetSelector.h"

#include "presets/PresetFolderLister.h"

juce::Array<juce::File> PresetSelector::getAllPresets(PresetSelectorInterface& loader)
{
    const auto folderPath = loader.getDefaultPresetDirectory();
    if (folderPath.isEmpty() || !juce::File::isAbsolutePath(folderPath))
        return {};

    const juce::File folder(folderPath);
    if (!folder.isDirectory())
        return {};

    return PresetFolderLister::listFilesRecursively(folder, "*.quendel");
}

void PresetSelector::nextPreset(int delta, PresetSelectorInterface& loader)
{
    const auto presets = getAllPresets(loader);
    if (presets.isEmpty())
        return;

    const auto current = loader.getProgramFullPath();
    int index = -1;
    for (int i = 0; i < presets.size(); ++i)
    {
        if (presets.getReference(i).getFullPathName().equalsIgnoreCase(current))
        {
            index = i;
            break;
        }
    }

    const auto target = static_cast<juce::int64>(index) + delta;
    if (target >= 0 && target < presets.size())
        loader.loadPresetByFile(presets[static_cast<int>(target)], true, false);
}

void PresetSelector::selectPresetByNumber(int number, PresetSelectorInterface& loader)
{
    const auto presets = getAllPresets(loader);
    if (number >= 0 && number < presets.size())
        loader.loadPresetByFile(presets[number], true, false);
}
