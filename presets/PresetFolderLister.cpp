#include "presets/PresetFolderLister.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>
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

namespace
{
// Longer than any file system's clock tick: a folder changed this close before a walk began may
// change again without its time moving on.
constexpr juce::int64 clockTickNanoseconds = 100 * 1000 * 1000;

juce::int64 nanoseconds(juce::int64 seconds, juce::int64 fraction)
{
    return seconds * 1000 * 1000 * 1000 + fraction;
}

FolderStamp stampOf(const juce::File& folder)
{
    FolderStamp stamp;
    stamp.path = folder.getFullPathName();
    struct stat info
    {
    };
    if (::stat(stamp.path.toRawUTF8(), &info) == 0 && S_ISDIR(info.st_mode))
    {
        stamp.isFolder = true;
        stamp.device = (juce::uint64)info.st_dev;
        stamp.inode = (juce::uint64)info.st_ino;
        stamp.modifiedSeconds = (juce::int64)info.st_mtim.tv_sec;
        stamp.modifiedNanoseconds = (juce::int64)info.st_mtim.tv_nsec;
    }
    return stamp;
}

bool isSameStamp(const FolderStamp& a, const FolderStamp& b)
{
    return a.isFolder == b.isFolder && a.device == b.device && a.inode == b.inode &&
           a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

void collectStamps(const Folder& node, std::vector<FolderStamp>& stamps)
{
    stamps.push_back(stampOf(node.folder));
    for (const auto& sub : node.subfolders)
        collectStamps(sub, stamps);
}

Folder* findFolder(Folder& node, const juce::File& folder)
{
    if (node.folder == folder)
        return &node;
    for (auto& sub : node.subfolders)
        if (auto* found = findFolder(sub, folder))
            return found;
    return nullptr;
}

bool matchesWildcard(const juce::File& file, const juce::String& wildcard)
{
    const auto name = file.getFileName();
    for (const auto& pattern : juce::StringArray::fromTokens(wildcard, ";,", "\"\'"))
        if (name.matchesWildcard(pattern.trim(), false))
            return true;
    return false;
}

template <typename Compare>
void insertSorted(juce::Array<juce::File>& files, const juce::File& file, Compare compare)
{
    if (files.contains(file))
        return;
    const auto at =
        std::upper_bound(files.begin(), files.end(), file,
                         [compare](const juce::File& a, const juce::File& b) { return compare(a, b) < 0; });
    files.insert((int)(at - files.begin()), file);
}

// The shared listings by root and wildcard. The lock guards only the map: listings are immutable,
// and walks run outside it.
struct SharedListings
{
    std::mutex lock;
    std::map<juce::String, std::shared_ptr<const Listing>> listings;

    static juce::String keyOf(const juce::File& root, const juce::String& wildcard)
    {
        return root.getFullPathName() + "\n" + wildcard;
    }
};

SharedListings& shared()
{
    static SharedListings listings;
    return listings;
}

std::shared_ptr<const Listing> walk(const juce::File& root, const juce::String& wildcard)
{
    struct timespec now
    {
    };
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto walkStart = nanoseconds((juce::int64)now.tv_sec, (juce::int64)now.tv_nsec);

    auto listing = std::make_shared<Listing>();
    listing->root = root;
    listing->wildcard = wildcard;
    listing->tree = listTree(root, wildcard);
    appendFiles(listing->tree, listing->files);
    sortBy(listing->files, compareNaturalPaths);
    collectStamps(listing->tree, listing->stamps);
    for (const auto& stamp : listing->stamps)
        if (stamp.isFolder &&
            nanoseconds(stamp.modifiedSeconds, stamp.modifiedNanoseconds) >= walkStart - clockTickNanoseconds)
            listing->recent = true;
    return listing;
}

// A change made by the plug-in itself: `removed` leaves and `added` joins the listings that hold
// their folders. Listings that do not are forgotten, so their next use walks.
void applyOwnChange(const juce::File& removed, const juce::File& added)
{
    auto& listings = shared();
    const std::lock_guard<std::mutex> guard(listings.lock);
    for (auto entry = listings.listings.begin(); entry != listings.listings.end();)
    {
        const auto& root = entry->second->root;
        if (!(removed != juce::File() && removed.isAChildOf(root)) &&
            !(added != juce::File() && added.isAChildOf(root)))
        {
            ++entry;
            continue;
        }
        auto changed = std::make_shared<Listing>(*entry->second);
        bool kept = true;
        for (const auto& [file, adding] : {std::make_pair(removed, false), std::make_pair(added, true)})
        {
            if (file == juce::File() || !file.isAChildOf(changed->root))
                continue;
            auto* node = findFolder(changed->tree, file.getParentDirectory());
            if (node == nullptr)
            {
                kept = false;
                break;
            }
            if (matchesWildcard(file, changed->wildcard))
            {
                if (adding)
                {
                    insertSorted(node->files, file, compareNatural);
                    insertSorted(changed->files, file, compareNaturalPaths);
                }
                else
                {
                    node->files.removeAllInstancesOf(file);
                    changed->files.removeAllInstancesOf(file);
                }
            }
            for (auto& stamp : changed->stamps)
                if (stamp.path == node->folder.getFullPathName())
                    stamp = stampOf(node->folder);
        }
        if (kept)
        {
            entry->second = std::move(changed);
            ++entry;
        }
        else
        {
            entry = listings.listings.erase(entry);
        }
    }
}
} // namespace

bool Listing::isCurrent() const
{
    if (recent)
        return false;
    for (const auto& stamp : stamps)
        if (!isSameStamp(stampOf(juce::File(stamp.path)), stamp))
            return false;
    return true;
}

std::shared_ptr<const Listing> sharedListing(const juce::File& root, const juce::String& wildcard)
{
    auto& listings = shared();
    const auto key = SharedListings::keyOf(root, wildcard);
    std::shared_ptr<const Listing> known;
    {
        const std::lock_guard<std::mutex> guard(listings.lock);
        if (const auto found = listings.listings.find(key); found != listings.listings.end())
            known = found->second;
    }
    if (known != nullptr && known->isCurrent())
        return known;

    auto fresh = walk(root, wildcard);
    const std::lock_guard<std::mutex> guard(listings.lock);
    // A host's instances share one preset folder; many roots come only from tests and changed
    // settings, which need no listing kept.
    if (listings.listings.size() >= 8 && listings.listings.count(key) == 0)
        listings.listings.clear();
    listings.listings[key] = fresh;
    return fresh;
}

void fileAdded(const juce::File& file)
{
    applyOwnChange({}, file);
}

void fileRemoved(const juce::File& file)
{
    applyOwnChange(file, {});
}

void fileRenamed(const juce::File& from, const juce::File& to)
{
    applyOwnChange(from, to);
}

void forgetSharedListings()
{
    auto& listings = shared();
    const std::lock_guard<std::mutex> guard(listings.lock);
    listings.listings.clear();
}
} // namespace PresetFolderLister
