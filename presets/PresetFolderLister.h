#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The one way the plug-in walks a preset folder: the preset stepping, the default-preset search,
// the preset menu and the browser all list through here, so they agree on what a folder holds and
// in which order.
//
// Order: names (or full paths) in natural order ignoring letter case, runs of digits compared by
// their value ("Bass 2" before "Bass 10"); names that differ only in letter case fall back to a
// case-sensitive comparison so the order never depends on the sort's whims. Folders are not put
// before files.
//
// Links: every real folder is listed once. A folder is recognised by where it really is (device
// and inode), not by the path it was reached through, so a link that points back up the tree or
// at itself ends the walk instead of repeating it. Real folders of the tree win over links to them;
// a folder outside the tree that is reached only through links is listed under the first link
// met in the order above. Hidden files and folders are listed like any other. Links that lead
// nowhere are left out.
namespace PresetFolderLister
{
// Natural comparison of the two file names ignoring case (negative, 0 or positive).
int compareNatural(const juce::File& a, const juce::File& b);
// The same comparison over full paths: the order of a flat list of presets from several folders.
int compareNaturalPaths(const juce::File& a, const juce::File& b);

struct Folder
{
    juce::File folder;
    juce::Array<juce::File> files;  // matching files directly inside, sorted
    std::vector<Folder> subfolders; // sorted by name, each with its own contents
};

// The folder tree under `root`: files matching `wildcard` (JUCE wildcards, "a;b" for several,
// case-sensitive as Linux file names are) and every subfolder, whether or not it holds matches.
// A root that is not a folder gives a Folder with no files and no subfolders.
Folder listTree(const juce::File& root, const juce::String& wildcard);

// Every file matching `wildcard` anywhere under `root`, each path once, sorted by full path with
// compareNaturalPaths: one flat list in which the last preset of folder "A" is followed by the
// first of folder "B".
juce::Array<juce::File> listFilesRecursively(const juce::File& root, const juce::String& wildcard);
} // namespace PresetFolderLister
