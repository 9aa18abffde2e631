#pragma once

#include <juce_core/juce_core.h>

#include <memory>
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

// Where one listed folder was and when it last changed: adding, removing or renaming an entry of a
// folder changes its modification time.
struct FolderStamp
{
    juce::String path;
    bool isFolder = false;
    juce::uint64 device = 0, inode = 0;
    juce::int64 modifiedSeconds = 0, modifiedNanoseconds = 0;
};

// One listing of a folder tree as it was at one moment. Never changed once made, so a shared one
// may be read by any thread without a lock.
struct Listing
{
    juce::File root;
    juce::String wildcard;
    Folder tree;
    juce::Array<juce::File> files;   // every file of the tree, sorted as listFilesRecursively
    std::vector<FolderStamp> stamps; // the root and every listed folder
    // The listing was made so soon after one of its folders changed that a further change within
    // the file system's clock tick would leave that folder's time as it is: it is not trusted.
    bool recent = false;

    // Whether no listed folder changed since the listing was made.
    bool isCurrent() const;
};

// The listing of `root` for `wildcard` that preset stepping, the preset menu and the browser share:
// the one made last, as long as no listed folder changed since; otherwise a new walk, made on the
// calling thread and then shared. A change is seen from the folders' modification times and places,
// so an unchanged folder tree costs one stat() per folder and no reading of any folder. Thread-safe.
std::shared_ptr<const Listing> sharedListing(const juce::File& root, const juce::String& wildcard);

// The plug-in's own file actions tell the shared listings about the file they created, removed or
// renamed: each listing that holds the file's folder takes the change into that one place instead of
// being walked again. A listing that cannot (the folder is not in it) is walked at its next use.
void fileAdded(const juce::File& file);
void fileRemoved(const juce::File& file);
void fileRenamed(const juce::File& from, const juce::File& to);

// Forgets every shared listing.
void forgetSharedListings();
} // namespace PresetFolderLister
