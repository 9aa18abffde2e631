#include "presets/PresetFolderLister.h"

#include <algorithm>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace PresetFolderLister
{
namespace
{
// Written out rather than left to File::NaturalFileComparator, which ignores case in code outside
// juce_core only because a macro of the framework's own source file is not defined there.
int compareTexts(const juce::String& a, const juce::String& b)
{
    if (const int natural = a.compareNatural(b, false); natural != 0)
        return natural;
    return a.compare(b);
}

// Where a folder really is: the same for every path and link that leads to it.
using RealLocation = std::pair<dev_t, ino_t>;
using LocationSet = std::set<RealLocation>;

bool realLocationOf(const juce::File& folder, RealLocation& location)
{
    struct stat info
    {
    };
    if (::stat(folder.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    location = {info.st_dev, info.st_ino};
    return true;
}

template <typename Compare> void sortBy(juce::Array<juce::File>& files, Compare compare)
{
    std::sort(files.begin(), files.end(),
              [compare](const juce::File& a, const juce::File& b) { return compare(a, b) < 0; });
}

juce::Array<juce::File> sortedSubfolders(const juce::File& folder)
{
    auto folders =
        folder.findChildFiles(juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes);
    sortBy(folders, compareNatural);
    return folders;
}

// The folders of the tree itself, reached without following any link. Collected first so that a
// link met earlier in the walk never takes the place of the real folder it points at.
void collectRealFolders(const juce::File& folder, LocationSet& realFolders)
{
    for (const auto& child :
         folder.findChildFiles(juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no))
    {
        RealLocation location;
        if (child.isSymbolicLink() || !realLocationOf(child, location))
            continue;
        // A bind mount can make a folder its own descendant without any link.
        if (realFolders.insert(location).second)
            collectRealFolders(child, realFolders);
    }
}

struct Walk
{
    const juce::String& wildcard;
    LocationSet realFolders;
    LocationSet visited;

    void fill(Folder& node)
    {
        for (const auto& file : node.folder.findChildFiles(juce::File::findFiles, false, wildcard,
                                                           juce::File::FollowSymlinks::yes))
            if (file.existsAsFile())
                node.files.add(file);
        sortBy(node.files, compareNatural);

        for (const auto& child : sortedSubfolders(node.folder))
        {
            RealLocation location;
            if (!realLocationOf(child, location))
                continue;
            if (child.isSymbolicLink() && realFolders.count(location) != 0)
                continue;
            if (!visited.insert(location).second)
                continue;

            node.subfolders.push_back(Folder{child, {}, {}});
            fill(node.subfolders.back());
        }
    }
};

void appendFiles(const Folder& node, juce::Array<juce::File>& out)
{
    out.addArray(node.files);
    for (const auto& sub : node.subfolders)
        appendFiles(sub, out);
}
} // namespace

int compareNatural(const juce::File& a, const juce::File& b)
{
    return compareTexts(a.getFileName(), b.getFileName());
}

int compareNaturalPaths(const juce::File& a, const juce::File& b)
{
    return compareTexts(a.getFullPathName(), b.getFullPathName());
}

Folder listTree(const juce::File& root, const juce::String& wildcard)
{
    Folder tree{root, {}, {}};
    RealLocation rootLocation;
    if (!realLocationOf(root, rootLocation))
        return tree;

    Walk walk{wildcard, {}, {}};
    walk.realFolders.insert(rootLocation);
    collectRealFolders(root, walk.realFolders);
    walk.visited.insert(rootLocation);
    walk.fill(tree);
    return tree;
}

juce::Array<juce::File> listFilesRecursively(const juce::File& root, const juce::String& wildcard)
{
    juce::Array<juce::File> files;
    appendFiles(listTree(root, wildcard), files);
    sortBy(files, compareNaturalPaths);
    return files;
}
} // namespace PresetFolderLister
