#include "presets/PopupMenuPresets.h"

#include "presets/PresetFolderLister.h"
#include "processor/api/SafeXml.h"

namespace
{
void addFolder(juce::PopupMenu& menu, std::map<int, juce::String>& idToPath,
               const PresetFolderLister::Folder& folder, const juce::String& currentPath, int& dirCounter,
               int& itemCounter)
{
    if (dirCounter++ >= PopupMenuPresets::maxFolders)
        return;

    for (auto& file : folder.files)
    {
        const int id = PopupMenuPresets::firstPresetId + itemCounter++;
        const auto path = file.getFullPathName();
        menu.addItem(id, juce::File(SafeXml::readableText(path)).getFileNameWithoutExtension(), true,
                     currentPath.isNotEmpty() && currentPath.equalsIgnoreCase(path));
        idToPath[id] = path;
    }

    for (auto& subfolder : folder.subfolders)
    {
        juce::PopupMenu submenu;
        addFolder(submenu, idToPath, subfolder, currentPath, dirCounter, itemCounter);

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
    addFolder(*menu, idToPath, listing->tree, currentPath, dirCounter, itemCounter);
}
