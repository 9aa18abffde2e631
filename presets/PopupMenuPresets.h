#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// The preset folder as menu entries: each folder's preset files as items, then its subfolders as
// submenus of the same shape, to any depth.
class PopupMenuPresets
{
public:
    // Ids of the preset items start here and run on without gaps, depth first.
    static constexpr int firstPresetId = 100;
    // At most this many folders are read and listed for one menu (the top folder included), so a
    // huge tree cannot stall the message thread; a folder past the limit shows as an empty entry.
    static constexpr int maxFolders = 1001;
    // The folder is never read on the message thread: a menu opened before its first reading has
    // finished waits this long for it, then shows this disabled entry in place of the presets.
    static constexpr int listingPatienceMilliseconds = 20;
    static constexpr const char* readingItemText = "Reading the preset folder...";

    // Fills `menu` from the folder `dir`: files named "*.<extension>" in natural order, then the
    // subfolders. Each item's id gets the file's full path in `idToPath`. The file whose path equals
    // `currentPath` (ignoring case) is ticked, and so is every folder on its way. `dirCounter` and
    // `itemCounter` are shared by the whole menu and start at 0; the int before them is not used.
    static void addFilesToMenu(juce::PopupMenu* menu, std::map<int, juce::String>& idToPath, juce::String dir,
                               juce::String extension, juce::String currentPath, int unused, int& dirCounter,
                               int& itemCounter);
};
