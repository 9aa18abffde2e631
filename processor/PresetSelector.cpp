#include "processor/PresetSelector.h"

#include "presets/PresetFolderLister.h"

#include <algorithm>

namespace
{
// How long a click waits for the first listing of the preset folder before it comes back later:
// enough for an ordinary folder, short enough that the editor stays responsive.
constexpr int listingPatienceMilliseconds = 20;

struct Lookup
{
    bool ready = true;
    std::shared_ptr<const PresetFolderLister::Listing> listing;
};

Lookup listingFor(PresetSelectorInterface& loader)
{
    const auto folderPath = loader.getDefaultPresetDirectory();
    if (folderPath.isEmpty() || !juce::File::isAbsolutePath(folderPath))
        return {};

    const juce::File folder(folderPath);
    if (!folder.isDirectory())
        return {};

    Lookup lookup;
    lookup.listing = PresetFolderLister::listingIfReady(folder, "*.quendel", 0, listingPatienceMilliseconds);
    lookup.ready = lookup.listing != nullptr;
    return lookup;
}
} // namespace

juce::Array<juce::File> PresetSelector::getAllPresets(PresetSelectorInterface& loader)
{
    auto lookup = listingFor(loader);
    if (!lookup.ready)
    {
        PresetFolderLister::waitForBackgroundWalks();
        lookup = listingFor(loader);
    }
    return lookup.listing != nullptr ? lookup.listing->files : juce::Array<juce::File>();
}

bool PresetSelector::nextPreset(int delta, PresetSelectorInterface& loader)
{
    const auto [ready, listing] = listingFor(loader);
    if (!ready)
        return false;
    if (listing == nullptr || listing->files.isEmpty())
        return true;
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
    // yet (saved or copied there by another program), and one walked after another program removed
    // it no longer does: either way the step starts from where it stands, or stood, in the order.
    const juce::File currentFile(juce::File::isAbsolutePath(current) ? current : juce::String());
    if (index < 0 && delta != 0 && currentFile.isAChildOf(listing->root) &&
        currentFile.getFileName().endsWithIgnoreCase(".quendel"))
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
            break;
    }
    return true;
}

bool PresetSelector::selectPresetByNumber(int number, PresetSelectorInterface& loader)
{
    const auto [ready, listing] = listingFor(loader);
    if (!ready)
        return false;
    if (listing != nullptr && number >= 0 && number < listing->files.size())
        loader.loadPresetByFile(listing->files[number], true, false);
    return true;
}
