#include "presets/PresetFolderLister.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace PresetFolderLister
{
namespace
{
std::atomic<WalkObserver*> walkObserver{nullptr};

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

// The framework's directory search hands a single pattern to fnmatch() ignoring case, and checks
// several patterns itself, respecting it; listings made here and changes taken in place agree
// with what it found.
class NameMatcher
{
public:
    explicit NameMatcher(const juce::String& wildcard) : single(wildcard.toStdString())
    {
        patterns.addTokens(wildcard, ";,", "\"\'");
        patterns.trim();
        patterns.removeEmptyStrings();
    }

    bool matches(const char* rawName, const juce::String& name) const
    {
        if (patterns.size() <= 1)
            return ::fnmatch(single.c_str(), rawName, FNM_CASEFOLD) == 0;
        for (const auto& pattern : patterns)
            if (name.matchesWildcard(pattern, false))
                return true;
        return false;
    }

    bool matches(const juce::File& file) const
    {
        const auto name = file.getFileName();
        return matches(name.toRawUTF8(), name);
    }

private:
    std::string single;
    juce::StringArray patterns;
};

bool stopped(const StopFlag* stop)
{
    return stop != nullptr && stop->isStopRequested();
}

// A name or path as the file system gives it, byte for byte, so that it still names the file when
// it is not UTF-8 (such a byte is drawn as U+FFFD), and differs from every other name.
juce::String fromBytes(const char* bytes)
{
    return juce::String(juce::CharPointer_UTF8(bytes), juce::CharPointer_UTF8(bytes + std::strlen(bytes)));
}

struct FoundFolder
{
    juce::File folder;
    RealLocation location;
    bool isLink = false;
};

// One reading of a folder: its matching files and its folders, in no order. False when stopped.
// Entries are taken as the framework's directory search takes them: names of dots only are not
// entries, whatever stat() calls a folder is one (block devices and sockets then count as neither
// files nor folders), links are followed and those that lead nowhere are left out.
bool readFolder(const juce::File& folder, const NameMatcher& matcher, const StopFlag* stop,
                juce::Array<juce::File>& files, std::vector<FoundFolder>& folders, bool& opened)
{
    opened = false;
    if (auto* observer = walkObserver.load())
        observer->folderOpening(folder);
    if (stopped(stop))
        return false;

    DIR* const dir = ::opendir(folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return true;
    opened = true;
    const auto parent = juce::File::addTrailingSeparator(folder.getFullPathName());
    bool complete = true;
    while (const auto* entry = ::readdir(dir))
    {
        if (stopped(stop))
        {
            complete = false;
            break;
        }
        const auto name = fromBytes(entry->d_name);
        if (name.containsOnly("."))
            continue;
        const bool mayBeFolder =
            entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
        const bool matches = matcher.matches(entry->d_name, name);
        if (!mayBeFolder && !matches)
            continue;

        const auto path = parent + name;
        struct stat info
        {
        };
        if (entry->d_type == DT_REG)
            info.st_mode = S_IFREG;
        else if (::stat(path.toRawUTF8(), &info) != 0)
            continue;

        if (S_ISDIR(info.st_mode))
        {
            bool isLink = entry->d_type == DT_LNK;
            if (entry->d_type == DT_UNKNOWN)
            {
                struct stat own
                {
                };
                isLink = ::lstat(path.toRawUTF8(), &own) == 0 && S_ISLNK(own.st_mode);
            }
            folders.push_back(
                {juce::File::createFileWithoutCheckingPath(path), {info.st_dev, info.st_ino}, isLink});
        }
        else if ((info.st_mode & S_IFDIR) == 0 && matches)
        {
            files.add(juce::File::createFileWithoutCheckingPath(path));
        }
    }
    ::closedir(dir);
    return complete;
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

juce::String realPathOf(const juce::File& file)
{
    char* const resolved = ::realpath(file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    const auto path = fromBytes(resolved);
    std::free(resolved);
    return path;
}

// Depth first, each folder's files before its subfolders, in the order a menu shows them: the
// folder limit counts folders in that order, so a menu built with the same limit shows exactly
// what a whole walk would have given it.
struct TreeWalk
{
    NameMatcher matcher;
    int folderLimit = 0;
    const StopFlag* stop = nullptr;
    juce::String realRoot;
    LocationSet visited;
    std::vector<FolderStamp>* stamps = nullptr;
    std::vector<juce::String>* unreadable = nullptr;
    int foldersMet = 0;
    bool cut = false;

    // A link whose folder lies inside the tree: the folder is listed where it really is.
    bool leadsIntoTree(const juce::File& link) const
    {
        const auto target = realPathOf(link);
        return target.isNotEmpty() && realRoot.isNotEmpty() &&
               (target == realRoot || target.startsWith(juce::File::addTrailingSeparator(realRoot)));
    }

    bool fill(Folder& node)
    {
        if (folderLimit > 0 && foldersMet++ >= folderLimit)
        {
            node.read = false;
            cut = true;
            return true;
        }
        // Before the reading: a change made while the folder is read leaves the stamp behind it.
        if (stamps != nullptr)
            stamps->push_back(stampOf(node.folder));

        std::vector<FoundFolder> found;
        bool opened = false;
        if (!readFolder(node.folder, matcher, stop, node.files, found, opened))
            return false;
        if (!opened && unreadable != nullptr)
            unreadable->push_back(node.folder.getFullPathName());
        sortBy(node.files, compareNatural);
        std::sort(found.begin(), found.end(),
                  [](const FoundFolder& a, const FoundFolder& b)
                  { return compareNatural(a.folder, b.folder) < 0; });

        for (const auto& child : found)
        {
            if (child.isLink && leadsIntoTree(child.folder))
                continue;
            if (!visited.insert(child.location).second)
                continue;
            node.subfolders.push_back(Folder{child.folder, {}, {}, true});
            if (!fill(node.subfolders.back()))
                return false;
        }
        return true;
    }
};

void appendFiles(const Folder& node, juce::Array<juce::File>& out)
{
    out.addArray(node.files);
    for (const auto& sub : node.subfolders)
        appendFiles(sub, out);
}

// Longer than any file system's clock tick: a folder changed this close before a walk began may
// change again without its time moving on.
constexpr juce::int64 clockTickNanoseconds = 100 * 1000 * 1000;

juce::int64 nanoseconds(juce::int64 seconds, juce::int64 fraction)
{
    return seconds * 1000 * 1000 * 1000 + fraction;
}

// A walk on the calling thread; null when `stop` ended it first.
std::shared_ptr<Listing> walk(const juce::File& root, const juce::String& wildcard, int folderLimit,
                              const StopFlag* stop)
{
    struct timespec now
    {
    };
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto walkStart = nanoseconds((juce::int64)now.tv_sec, (juce::int64)now.tv_nsec);

    auto listing = std::make_shared<Listing>();
    listing->root = root;
    listing->wildcard = wildcard;
    listing->folderLimit = juce::jmax(0, folderLimit);
    listing->tree.folder = root;

    RealLocation rootLocation;
    if (!realLocationOf(root, rootLocation))
    {
        listing->stamps.push_back(stampOf(root));
        return listing;
    }

    TreeWalk tree{NameMatcher(wildcard), listing->folderLimit, stop, realPathOf(root), {},
                  &listing->stamps,      &listing->unreadable};
    tree.visited.insert(rootLocation);
    if (!tree.fill(listing->tree))
        return nullptr;
    listing->cut = tree.cut;

    appendFiles(listing->tree, listing->files);
    sortBy(listing->files, compareNaturalPaths);
    for (const auto& stamp : listing->stamps)
        if (stamp.isFolder &&
            nanoseconds(stamp.modifiedSeconds, stamp.modifiedNanoseconds) >= walkStart - clockTickNanoseconds)
            listing->recent = true;
    return listing;
}

bool isSameStamp(const FolderStamp& a, const FolderStamp& b)
{
    return a.isFolder == b.isFolder && a.device == b.device && a.inode == b.inode &&
           a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

// Whether no read folder of `listing` changed and every folder it could not open still cannot be
// opened; also false once `stop` is asked, between two folders, so an owner that goes never waits
// for the check of a large tree.
bool holdsUnless(const Listing& listing, const StopFlag* stop)
{
    if (listing.recent)
        return false;
    for (const auto& stamp : listing.stamps)
        if (stopped(stop) || !isSameStamp(stampOf(juce::File(stamp.path)), stamp))
            return false;
    for (const auto& path : listing.unreadable)
        if (DIR* const dir = ::opendir(path.toRawUTF8()))
        {
            ::closedir(dir);
            return false;
        }
    return true;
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

// A change made by the plug-in itself: `removed` leaves and `added` joins the folders of the listing
// that hold them. A folder the listing did not read (not there, or past its limit) is left as it
// is: its parent's stamp tells whether the listing still holds.
void applyOwnChange(Listing& listing, const juce::File& removed, const juce::File& added)
{
    const NameMatcher matcher(listing.wildcard);
    for (const auto& [file, adding] : {std::make_pair(removed, false), std::make_pair(added, true)})
    {
        if (file == juce::File() || !file.isAChildOf(listing.root))
            continue;
        auto* node = findFolder(listing.tree, file.getParentDirectory());
        if (node == nullptr || !node->read)
            continue;
        if (matcher.matches(file))
        {
            if (adding)
            {
                insertSorted(node->files, file, compareNatural);
                insertSorted(listing.files, file, compareNaturalPaths);
            }
            else
            {
                node->files.removeAllInstancesOf(file);
                listing.files.removeAllInstancesOf(file);
            }
        }
        for (auto& stamp : listing.stamps)
            if (stamp.path == node->folder.getFullPathName())
                stamp = stampOf(node->folder);
    }
}

int widerLimit(int a, int b)
{
    return a == 0 || b == 0 ? 0 : juce::jmax(a, b);
}

int coverageOf(const Listing& listing)
{
    return listing.cut ? listing.folderLimit : 0;
}

using Key = std::pair<juce::String, juce::String>;

struct OwnChange
{
    juce::uint64 number = 0;
    juce::File removed, added;
};

struct SharedEntry
{
    std::shared_ptr<const Listing> listing;
    bool queued = false;
    int queuedLimit = 0;
    // Queued only to see whether the listing still holds: walked when it does not.
    bool queuedToCheck = false;
    bool walkingInBackground = false;
    int backgroundLimit = 0;
    // Walks running now, and the own changes made while they ran, which each walk takes over
    // before it is shared.
    int runningWalks = 0;
    std::vector<OwnChange> changesDuringWalks;
};

struct BackgroundWalker
{
    StopFlag stop;
    std::thread thread;
};

// The shared listings by root and wildcard, and the background walker's queue. The lock guards
// only these: listings are immutable once shared, walks and stat() calls run outside it, and the
// audio thread never comes here.
struct SharedListings
{
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::map<Key, SharedEntry> entries;
    std::deque<Key> queue;
    juce::uint64 numbering = 0;
    int users = 0;
    int busyWalkers = 0;
    std::unique_ptr<BackgroundWalker> walker;

    // Only reached with a walker still running when an instance was never destroyed: a thread left
    // joinable would end the process.
    ~SharedListings()
    {
        if (walker == nullptr)
            return;
        walker->stop.requestStop();
        {
            const std::lock_guard<std::mutex> guard(lock);
        }
        wake.notify_all();
        walker->thread.join();
    }

    SharedEntry& entryFor(const Key& key)
    {
        auto found = entries.find(key);
        if (found != entries.end())
            return found->second;
        // A host's instances share one preset folder; many roots come only from tests and changed
        // settings, which need no listing kept.
        if (entries.size() >= 8)
        {
            for (auto entry = entries.begin(); entry != entries.end();)
            {
                if (entry->second.runningWalks == 0 && !entry->second.queued)
                    entry = entries.erase(entry);
                else
                    ++entry;
            }
        }
        return entries[key];
    }

    juce::uint64 beginWalk(const Key& key)
    {
        ++entryFor(key).runningWalks;
        return ++numbering;
    }

    // Shares `listing` (unless a walk that began later already did) after taking over the own
    // changes made since its walk began; null for a stopped walk. Called under the lock.
    std::shared_ptr<const Listing> endWalk(const Key& key, juce::uint64 number,
                                           std::shared_ptr<Listing> listing)
    {
        auto& entry = entryFor(key);
        std::shared_ptr<const Listing> result;
        if (listing != nullptr)
        {
            listing->walkNumber = number;
            for (const auto& change : entry.changesDuringWalks)
                if (change.number > number)
                    applyOwnChange(*listing, change.removed, change.added);
            result = listing;
            if (entry.listing == nullptr || entry.listing->walkNumber <= number)
                entry.listing = result;
        }
        if (--entry.runningWalks == 0)
            entry.changesDuringWalks.clear();
        return result;
    }

    void request(const Key& key, int limit, bool checkFirst = false)
    {
        auto& entry = entryFor(key);
        if (entry.walkingInBackground && widerLimit(entry.backgroundLimit, limit) == entry.backgroundLimit)
            return;
        if (entry.queued)
        {
            entry.queuedLimit = widerLimit(entry.queuedLimit, limit);
            entry.queuedToCheck = entry.queuedToCheck && checkFirst;
            return;
        }
        entry.queued = true;
        entry.queuedLimit = limit;
        entry.queuedToCheck = checkFirst;
        queue.push_back(key);
        wake.notify_all();
    }

    void runWalker(BackgroundWalker& self)
    {
        std::unique_lock<std::mutex> guard(lock);
        for (;;)
        {
            wake.wait(guard, [&] { return self.stop.isStopRequested() || !queue.empty(); });
            if (self.stop.isStopRequested())
                break;
            const auto key = queue.front();
            queue.pop_front();
            auto& entry = entryFor(key);
            entry.queued = false;
            entry.walkingInBackground = true;
            entry.backgroundLimit = entry.queuedLimit;
            const int limit = entry.queuedLimit;
            const bool checkFirst = entry.queuedToCheck;
            const auto known = entry.listing;
            ++busyWalkers;

            // The check costs a stat() for each folder of the tree, too many for the message thread
            // when the tree is large.
            guard.unlock();
            const bool needed =
                !checkFirst || known == nullptr || !known->covers(limit) || !holdsUnless(*known, &self.stop);
            guard.lock();

            if (needed && !self.stop.isStopRequested())
            {
                const auto number = beginWalk(key);
                guard.unlock();
                auto fresh = walk(juce::File(key.first), key.second, limit, &self.stop);
                guard.lock();
                endWalk(key, number, std::move(fresh));
            }
            entryFor(key).walkingInBackground = false;
            --busyWalkers;
            idle.notify_all();
        }
    }
};

SharedListings& shared()
{
    static SharedListings listings;
    return listings;
}

Key keyOf(const juce::File& root, const juce::String& wildcard)
{
    return {root.getFullPathName(), wildcard};
}

// The reading worker's queue and thread. Owners are the ReadingWorker objects; a job holds no
// lock while it runs.
struct ReaderThread
{
    bool stop = false; // guarded by the lock
    std::thread thread;
};

struct Readers
{
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable jobEnded;
    std::deque<std::pair<const void*, std::function<void()>>> jobs;
    const void* runningOwner = nullptr;
    int users = 0;
    std::unique_ptr<ReaderThread> reader;

    // Only reached with a thread still there when an instance or a browser was never destroyed.
    ~Readers()
    {
        std::unique_ptr<ReaderThread> leaving;
        {
            const std::lock_guard<std::mutex> guard(lock);
            leaving = std::move(reader);
            if (leaving != nullptr)
                leaving->stop = true;
            wake.notify_all();
        }
        if (leaving != nullptr)
            leaving->thread.join();
    }

    void run(ReaderThread& self)
    {
        std::unique_lock<std::mutex> guard(lock);
        for (;;)
        {
            wake.wait(guard, [&] { return self.stop || !jobs.empty(); });
            if (self.stop)
                return;
            auto job = std::move(jobs.front().second);
            runningOwner = jobs.front().first;
            jobs.pop_front();
            guard.unlock();
            job();
            // What the job holds goes before its owner may.
            job = nullptr;
            guard.lock();
            runningOwner = nullptr;
            jobEnded.notify_all();
        }
    }

    void addUser()
    {
        const std::lock_guard<std::mutex> guard(lock);
        ++users;
    }

    // The last user joins the thread, which has no job left: every owner abandoned its own.
    void removeUser()
    {
        std::unique_ptr<ReaderThread> leaving;
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (--users > 0 || reader == nullptr)
                return;
            leaving = std::move(reader);
            leaving->stop = true;
            wake.notify_all();
        }
        leaving->thread.join();
    }
};

Readers& readers()
{
    static Readers instance;
    return instance;
}

std::shared_ptr<const Listing> walkHere(const Key& key, int limit, const StopFlag* stop)
{
    auto& listings = shared();
    juce::uint64 number = 0;
    {
        const std::lock_guard<std::mutex> guard(listings.lock);
        number = listings.beginWalk(key);
    }
    auto fresh = walk(juce::File(key.first), key.second, limit, stop);
    const std::lock_guard<std::mutex> guard(listings.lock);
    return listings.endWalk(key, number, std::move(fresh));
}
} // namespace

void StopFlag::requestStop()
{
    stop.store(true, std::memory_order_release);
    if (auto* observer = walkObserver.load())
        observer->stopRequested();
}

int compareNatural(const juce::File& a, const juce::File& b)
{
    return compareTexts(a.getFileName(), b.getFileName());
}

int compareNaturalPaths(const juce::File& a, const juce::File& b)
{
    return compareTexts(a.getFullPathName(), b.getFullPathName());
}

Folder listTree(const juce::File& root, const juce::String& wildcard, int folderLimit)
{
    auto listing = walk(root, wildcard, folderLimit, nullptr);
    return std::move(listing->tree);
}

juce::Array<juce::File> listFilesRecursively(const juce::File& root, const juce::String& wildcard)
{
    return walk(root, wildcard, 0, nullptr)->files;
}

bool Listing::isCurrent() const
{
    return holdsUnless(*this, nullptr);
}

bool Listing::covers(int limit) const
{
    return !cut || (limit > 0 && limit <= folderLimit);
}

std::shared_ptr<const Listing> sharedListing(const juce::File& root, const juce::String& wildcard,
                                             int folderLimit)
{
    auto& listings = shared();
    const auto key = keyOf(root, wildcard);
    std::shared_ptr<const Listing> known;
    bool inBackground = false;
    {
        const std::lock_guard<std::mutex> guard(listings.lock);
        if (const auto found = listings.entries.find(key); found != listings.entries.end())
            known = found->second.listing;
        inBackground = listings.walker != nullptr;
    }

    int limit = folderLimit;
    if (known != nullptr && known->covers(folderLimit))
    {
        if (known->isCurrent())
            return known;
        // A whole listing stays whole: stepping needs every preset, whoever asked first.
        limit = widerLimit(coverageOf(*known), folderLimit);
        if (inBackground)
        {
            const std::lock_guard<std::mutex> guard(listings.lock);
            listings.request(key, limit);
            return known;
        }
    }
    return walkHere(key, limit, nullptr);
}

std::shared_ptr<const Listing> listingIfReady(const juce::File& root, const juce::String& wildcard,
                                              int folderLimit, int patienceMilliseconds)
{
    auto& listings = shared();
    const auto key = keyOf(root, wildcard);
    {
        std::unique_lock<std::mutex> guard(listings.lock);
        if (listings.walker != nullptr)
        {
            const auto covering = [&]() -> std::shared_ptr<const Listing>
            {
                const auto found = listings.entries.find(key);
                if (found == listings.entries.end() || found->second.listing == nullptr ||
                    !found->second.listing->covers(folderLimit))
                    return nullptr;
                return found->second.listing;
            };
            if (const auto known = covering())
            {
                // Whether it still holds is seen on the walker, which walks again if not: this
                // call and the next ones answer with it meanwhile. A whole listing stays whole.
                listings.request(key, widerLimit(coverageOf(*known), folderLimit), true);
                return known;
            }
            // Only the call that starts the walk waits for it: one that asks again while it runs
            // (the arrow's request, repeated by a timer) is answered at once.
            const auto& entry = listings.entryFor(key);
            const bool walkAsked = entry.queued || entry.walkingInBackground;
            listings.request(key, folderLimit);
            if (!walkAsked)
                listings.idle.wait_for(guard, std::chrono::milliseconds(juce::jmax(0, patienceMilliseconds)),
                                       [&] { return covering() != nullptr || listings.walker == nullptr; });
            if (const auto fresh = covering())
                return fresh;
            if (listings.walker != nullptr)
                return nullptr;
        }
    }
    // No walker to walk elsewhere: no instance of the plug-in, so no host waits on this thread.
    return sharedListing(root, wildcard, folderLimit);
}

std::shared_ptr<const Listing> currentListing(const juce::File& root, const juce::String& wildcard,
                                              const StopFlag& stop, bool walkAgain)
{
    auto& listings = shared();
    const auto key = keyOf(root, wildcard);
    if (!walkAgain)
    {
        std::shared_ptr<const Listing> known;
        {
            const std::lock_guard<std::mutex> guard(listings.lock);
            if (const auto found = listings.entries.find(key); found != listings.entries.end())
                known = found->second.listing;
        }
        if (known != nullptr && known->covers(0) && known->isCurrent())
            return known;
    }
    return walkHere(key, 0, &stop);
}

BackgroundWalks::BackgroundWalks()
{
    readers().addUser();
    auto& listings = shared();
    const std::lock_guard<std::mutex> guard(listings.lock);
    if (listings.users++ == 0)
    {
        listings.walker = std::make_unique<BackgroundWalker>();
        auto* self = listings.walker.get();
        listings.walker->thread = std::thread(
            [self]
            {
                juce::Thread::setCurrentThreadName(walkerThreadName);
                shared().runWalker(*self);
            });
    }
}

BackgroundWalks::~BackgroundWalks()
{
    auto& listings = shared();
    std::unique_ptr<BackgroundWalker> leaving;
    {
        const std::lock_guard<std::mutex> guard(listings.lock);
        if (--listings.users == 0)
            leaving = std::move(listings.walker);
    }
    if (leaving != nullptr)
    {
        leaving->stop.requestStop();
        {
            // Taken once after the flag is set: the walker either saw it or is waiting to be woken.
            const std::lock_guard<std::mutex> guard(listings.lock);
        }
        listings.wake.notify_all();
        leaving->thread.join();
    }
    readers().removeUser();
}

ReadingWorker::ReadingWorker()
{
    readers().addUser();
}

ReadingWorker::~ReadingWorker()
{
    abandon();
    readers().removeUser();
}

void ReadingWorker::add(std::function<void()> job)
{
    auto& r = readers();
    const std::lock_guard<std::mutex> guard(r.lock);
    r.jobs.emplace_back(this, std::move(job));
    if (r.reader == nullptr)
    {
        r.reader = std::make_unique<ReaderThread>();
        auto* self = r.reader.get();
        r.reader->thread = std::thread(
            [self]
            {
                juce::Thread::setCurrentThreadName(readerThreadName);
                readers().run(*self);
            });
    }
    r.wake.notify_all();
}

void ReadingWorker::abandon()
{
    auto& r = readers();
    std::unique_lock<std::mutex> guard(r.lock);
    r.jobs.erase(
        std::remove_if(r.jobs.begin(), r.jobs.end(), [this](const auto& job) { return job.first == this; }),
        r.jobs.end());
    r.jobEnded.wait(guard, [&] { return r.runningOwner != this; });
}

void waitForBackgroundWalks()
{
    auto& listings = shared();
    std::unique_lock<std::mutex> guard(listings.lock);
    listings.idle.wait(
        guard,
        [&] { return listings.walker == nullptr || (listings.queue.empty() && listings.busyWalkers == 0); });
}

void fileAdded(const juce::File& file)
{
    fileRenamed({}, file);
}

void fileRemoved(const juce::File& file)
{
    fileRenamed(file, {});
}

void fileRenamed(const juce::File& from, const juce::File& to)
{
    auto& listings = shared();
    const std::lock_guard<std::mutex> guard(listings.lock);
    const auto number = ++listings.numbering;
    for (auto& [key, entry] : listings.entries)
    {
        const juce::File root(key.first);
        if (!(from != juce::File() && from.isAChildOf(root)) && !(to != juce::File() && to.isAChildOf(root)))
            continue;
        if (entry.runningWalks > 0)
            entry.changesDuringWalks.push_back({number, from, to});
        if (entry.listing != nullptr)
        {
            auto changed = std::make_shared<Listing>(*entry.listing);
            applyOwnChange(*changed, from, to);
            entry.listing = std::move(changed);
        }
    }
}

void forgetSharedListings()
{
    auto& listings = shared();
    const std::lock_guard<std::mutex> guard(listings.lock);
    for (auto& entry : listings.entries)
        entry.second.listing.reset();
}

void setWalkObserver(WalkObserver* observer)
{
    walkObserver.store(observer);
}
} // namespace PresetFolderLister
