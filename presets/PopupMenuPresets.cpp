#include "presets/PopupMenuPresets.h"

#include "presets/PresetFolderLister.h"
#include "processor/api/NameBytes.h"
#include "processor/api/SafeXml.h"

namespace
{
// Whether the item of `path` is ticked for the current program's path. By the bytes: names that differ
// only in a byte that is not UTF-8 are shown alike and are different files.
bool isCurrent(const juce::String& path, const juce::String& currentPath, bool ignoringCase)
{
    if (currentPath.isEmpty())
        return false;
    return ignoringCase ? NameBytes::same(NameBytes::lowerCase(currentPath), NameBytes::lowerCase(path))
                        : NameBytes::same(currentPath, path);
}

void addFolder(juce::PopupMenu& menu, std::map<int, juce::String>& idToPath,
               const PresetFolderLister::Folder& folder, const juce::String& currentPath, bool ignoringCase,
               int& dirCounter, int& itemCounter)
{
    if (dirCounter++ >= PopupMenuPresets::maxFolders)
        return;

    for (auto& file : folder.files)
    {
        const int id = PopupMenuPresets::firstPresetId + itemCounter++;
        const auto path = file.getFullPathName();
        menu.addItem(id, juce::File(SafeXml::readableText(path)).getFileNameWithoutExtension(), true,
                     isCurrent(path, currentPath, ignoringCase));
        idToPath[id] = path;
    }

    for (auto& subfolder : folder.subfolders)
    {
        juce::PopupMenu submenu;
        addFolder(submenu, idToPath, subfolder, currentPath, ignoringCase, dirCounter, itemCounter);

        // The separator keeps a folder "Bass" from claiming a file in "Bass Extra".
        const auto prefix = subfolder.folder.getFullPathName() + juce::File::getSeparatorString();
        menu.addSubMenu(juce::File(SafeXml::readableText(subfolder.folder.getFullPathName())).getFileName(),
                        submenu, true, nullptr, currentPath.isNotEmpty() && currentPath.startsWith(prefix));
    }
}
} // namespace

void PopupMenuPresets::addFilesToMenu(juce::PopupMenu* menu, std::map<int, juce::String>& idToPath,
                                      juce::String dir, juce::String extension, juce::String currentPath, int,
                                      int& dirCounter, int& itemCounter)
{
    if (menu == nullptr || dir.isEmpty() || !juce::File::isAbsolutePath(dir))
        return;

    // Past the limit already: the folder counts, and nothing of it is read.
    if (dirCounter >= maxFolders)
    {
        ++dirCounter;
        return;
    }
    // Read no further than the menu shows. The listing keeps the tree alive while the menu is
    // built from it.
    const auto listing = PresetFolderLister::listingIfReady(
        juce::File(dir), "*." + extension, maxFolders - dirCounter, listingPatienceMilliseconds);
    if (listing == nullptr)
    {
        // Read on the background walker meanwhile: the menu opened next time shows the presets.
        menu->addItem(juce::PopupMenu::Item(readingItemText).setEnabled(false));
        return;
    }
    // The tick goes by the exact path: "Acid" and "acid" are different files, and only the loaded
    // one is ticked. A path that names no listed file exactly (kept in another letter case by a
    // host's state, say) ticks the file that matches it ignoring case.
    bool listedExactly = false;
    for (const auto& file : listing->files)
        listedExactly = listedExactly || NameBytes::same(file.getFullPathName(), currentPath);
    addFolder(*menu, idToPath, listing->tree, currentPath, !listedExactly, dirCounter, itemCounter);
}
