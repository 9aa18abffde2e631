#include "processor/PresetSelector.h"

#include "presets/PresetFolderLister.h"

namespace
{
std::shared_ptr<const PresetFolderLister::Listing> listingFor(PresetSelectorInterface& loader)
{
    const auto folderPath = loader.getDefaultPresetDirectory();
    if (folderPath.isEmpty() || !juce::File::isAbsolutePath(folderPath))
        return {};

    const juce::File folder(folderPath);
    if (!folder.isDirectory())
        return {};

    return PresetFolderLister::sharedListing(folder, "*.quendel");
}
} // namespace

juce::Array<juce::File> PresetSelector::getAllPresets(PresetSelectorInterface& loader)
{
    const auto listing = listingFor(loader);
    return listing != nullptr ? listing->files : juce::Array<juce::File>();
}

void PresetSelector::nextPreset(int delta, PresetSelectorInterface& loader)
{
    const auto listing = listingFor(loader);
    if (listing == nullptr || listing->files.isEmpty())
        return;
    const auto& presets = listing->files;

    const auto current = loader.getProgramFullPath();
    int index = -1;
    for (int i = 0; i < presets.size(); ++i)
    {
        // Exactly: "Acid", "acid" and "ACID" are three presets, and stepping must move past each.
        if (presets.getReference(i).getFullPathName() == current)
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
    const auto listing = listingFor(loader);
    if (listing != nullptr && number >= 0 && number < listing->files.size())
        loader.loadPresetByFile(listing->files[number], true, false);
}
