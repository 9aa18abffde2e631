#include "processor/PresetSelector.h"

#include "presets/PresetFolderLister.h"

#include <algorithm>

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
    juce::int64 index = -1;
    for (int i = 0; i < presets.size(); ++i)
    {
        // Exactly: "Acid", "acid" and "ACID" are three presets, and stepping must move past each.
        if (presets.getReference(i).getFullPathName() == current)
        {
            index = i;
            break;
        }
    }

    // A listing that is being walked again after a change outside may not hold the current preset
    // yet (saved or copied there by another program): the step starts from where it will stand.
    const juce::File currentFile(juce::File::isAbsolutePath(current) ? current : juce::String());
    if (index < 0 && delta != 0 && currentFile.isAChildOf(listing->root) &&
        currentFile.getFileName().endsWithIgnoreCase(".quendel") && currentFile.existsAsFile())
    {
        const auto after = std::upper_bound(presets.begin(), presets.end(), currentFile,
                                            [](const juce::File& a, const juce::File& b)
                                            { return PresetFolderLister::compareNaturalPaths(a, b) < 0; });
        index = (juce::int64)(after - presets.begin()) - (delta > 0 ? 1 : 0);
    }

    // Nor may a preset that another program removed meanwhile be gone from it yet: passed over, as
    // is a file that cannot be read (it loads nothing, so the step would stay where it stands).
    const juce::int64 direction = delta > 0 ? 1 : -1;
    for (auto target = index + delta; target >= 0 && target < presets.size(); target += direction)
    {
        const auto& file = presets.getReference((int)target);
        if (delta != 0 && !file.existsAsFile())
            continue;
        if (loader.loadPresetByFile(file, true, false) || delta == 0)
            return;
    }
}

void PresetSelector::selectPresetByNumber(int number, PresetSelectorInterface& loader)
{
    const auto listing = listingFor(loader);
    if (listing != nullptr && number >= 0 && number < listing->files.size())
        loader.loadPresetByFile(listing->files[number], true, false);
}
