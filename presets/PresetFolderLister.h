#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The one way the plug-in walks a preset folder: the preset stepping, the preset menu and the
// browser all list through here, so they agree on what a folder holds and in which order (the
// default-preset search at start-up reads only a few levels itself, in the same order).
//
// Order: names (or full paths) in natural order ignoring letter case, runs of digits compared by
// their value ("Bass 2" before "Bass 10"); names that differ only in letter case fall back to a
// case-sensitive comparison so the order never depends on the sort's whims. Folders are not put
// before files.
//
// Links: every real folder is listed once. A folder is recognised by where it really is (device
// and inode), not by the path it was reached through, so a link that points back up the tree or
// at itself ends the walk instead of repeating it. A link to a folder that lies inside the tree
// is left out: the folder is listed where it really is. A folder outside the tree that is reached
// only through links is listed under the first link met in the order above. Hidden files and
// folders are listed like any other. Links that lead nowhere are left out.
//
// Wildcards are matched as the framework's directory search matches them: a single pattern
// ignoring letter case, several patterns ("a;b") each respecting it.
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
    // False for a folder met after the walk's folder limit was reached: it is shown in its parent,
    // but nothing inside it was read.
    bool read = true;
};

// Asked by a walk before each folder and between two entries of a folder, so that whoever owns
// the walk can end it from any thread within one entry's time.
class StopFlag
{
public:
    void requestStop();
    bool isStopRequested() const { return stop.load(std::memory_order_acquire); }

private:
    std::atomic<bool> stop{false};
};

// The folder tree under `root`: files matching `wildcard` (JUCE wildcards, "a;b" for several) and
// every subfolder, whether or not it holds matches. With a `folderLimit` above 0, only that many
// folders are read, counted depth first from `root` (which is the first); a folder met after that
// is still listed in its parent, unread, and nothing below it is looked at. A root that is not a
// folder gives a Folder with no files and no subfolders.
Folder listTree(const juce::File& root, const juce::String& wildcard, int folderLimit = 0);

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
    juce::Array<juce::File> files;   // every file of the read folders, sorted as listFilesRecursively
    std::vector<FolderStamp> stamps; // the root and every read folder, each taken before its reading
    // The listing was made so soon after one of its folders changed that a further change within
    // the file system's clock tick would leave that folder's time as it is: it is not trusted.
    bool recent = false;
    // Folders the walk met but could not open (no permission, gone): tried again by isCurrent().
    std::vector<juce::String> unreadable;
    int folderLimit = 0;         // the walk's limit; 0 for none
    bool cut = false;            // the limit left folders unread
    juce::uint64 walkNumber = 0; // walks are numbered as they begin: a later one knows more

    // Whether no read folder changed since the listing was made and every folder it could not
    // open still cannot be opened (permissions that return change no modification time).
    bool isCurrent() const;
    // Whether it holds everything a walk with this limit (0: none) would read.
    bool covers(int limit) const;
};

// The listing of `root` for `wildcard` that preset stepping and the preset menu share (which reach
// it through listingIfReady): the last one made that covers `folderLimit`, if any. When a folder has changed
// since, that listing is still the answer and a new walk starts on the background walker (while
// a BackgroundWalks exists); its listing replaces the old one for the calls after it. Without a
// covering listing, or without the background walker, the walk is made on the calling thread. A
// change is seen from the folders' modification times and places, so an unchanged folder tree
// costs one stat() per folder and no reading of any folder. Thread-safe.
std::shared_ptr<const Listing> sharedListing(const juce::File& root, const juce::String& wildcard,
                                             int folderLimit = 0);

// The same listing for the message thread and the host's threads, which neither walk nor stat()
// a tree of unknown size while a background walker exists: the last covering listing is the
// answer at once, and the walker checks whether it still holds and walks again if not (its listing
// then answers the calls after it). Without a covering listing the tree is walked there, and the
// call that asks for that walk waits at most `patienceMilliseconds` for it before it returns null
// (the caller asks again later; the walk goes on); a call while the walk runs returns null at once. Without
// the background walker (no instance of the plug-in) it is sharedListing.
std::shared_ptr<const Listing> listingIfReady(const juce::File& root, const juce::String& wildcard,
                                              int folderLimit, int patienceMilliseconds);

// For a worker thread that may walk itself (the browser's scan): the shared listing of the whole
// tree while no folder changed (and unless `walkAgain`), otherwise a new walk on the calling
// thread, which is then shared. Null when `stop` ended the walk first.
std::shared_ptr<const Listing> currentListing(const juce::File& root, const juce::String& wildcard,
                                              const StopFlag& stop, bool walkAgain);

// Keeps the background walker, one thread for every instance in the process, running while at
// least one exists. The last to go stops a running walk and joins the thread, which takes one
// folder entry's time, not a walk's.
class BackgroundWalks
{
public:
    BackgroundWalks();
    ~BackgroundWalks();

    BackgroundWalks(const BackgroundWalks&) = delete;
    BackgroundWalks& operator=(const BackgroundWalks&) = delete;
};

// The names the two threads give themselves, as tools (top, gdb) and the host tests' fault
// injection see them (at most 15 characters, the system's limit).
inline constexpr const char* walkerThreadName = "QuendelWalker";
inline constexpr const char* readerThreadName = "QuendelReader";

// The thread on which the preset browsers read their presets: one for the whole process, started
// with the first job, kept while an instance (BackgroundWalks) or a ReadingWorker exists and joined
// by the last of them to go, when it has nothing left to run. It is never stopped in the middle of
// a job: an owner that goes away first makes its running job return (between two files or two
// folder entries), then waits for it without a limit.
class ReadingWorker
{
public:
    ReadingWorker();
    // Abandons this owner's jobs.
    ~ReadingWorker();

    // Queues `job`; the jobs of all owners run one at a time, in the order given.
    void add(std::function<void()> job);
    // Drops this owner's jobs that have not begun and waits until the one running, if any, has
    // returned and released what it held. The owner tells that job to stop before.
    void abandon();

    ReadingWorker(const ReadingWorker&) = delete;
    ReadingWorker& operator=(const ReadingWorker&) = delete;
};

// Waits until the background walker has no walk left to do (tests and benchmarks).
void waitForBackgroundWalks();

// The plug-in's own file actions tell the shared listings about the file they created, removed or
// renamed: each listing that holds the file's folder takes the change into that one place instead of
// being walked again, and so does a walk that is running meanwhile.
void fileAdded(const juce::File& file);
void fileRemoved(const juce::File& file);
void fileRenamed(const juce::File& from, const juce::File& to);

// Forgets every shared listing.
void forgetSharedListings();

// What tests observe of every walk: called on the walking thread before a folder is read, and on
// the stopping thread when a walk is asked to stop.
struct WalkObserver
{
    virtual ~WalkObserver() = default;
    virtual void folderOpening(const juce::File& folder) = 0;
    virtual void stopRequested() = 0;
};
// Installs an observer (null removes it); only while no walk runs.
void setWalkObserver(WalkObserver* observer);
} // namespace PresetFolderLister
