#pragma once

#include <juce_core/juce_core.h>

#include "presets/PresetFavourites.h"
#include "presets/PresetFolderLister.h"
#include "processor/api/PresetData.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The preset browser's catalogue without any component: how a preset file becomes a row (folder
// rule, metadata, favourite), the table's filters and sort orders, the bank and tag lists, and the
// scan that reads every preset file on a worker thread.
namespace PresetCatalogue
{
// The folder of `file` relative to `root`, "/" between folder names, "." for the root itself.
juce::String getRelativePresetPath(const juce::File& root, const juce::File& file);

// Bank key, bank display name and the one folder tag from the row's relativeFolder:
//   ""          -> no bank, tag ""
//   "A"         -> bank A, tag ""
//   "A/B"       -> bank A, tag B
//   "A/B/C"     -> bank key "A B", bank name B, tag C
// A bank that is "." (the preset folder itself) is no bank.
void applyFolderRule(PresetData& row);

// Replaces the row's metadata by its file's (PresetMetadata::loadXmlData) when the file is a
// regular file that reads as a document; otherwise the row keeps what it had. Returns whether a
// document was read.
bool loadXmlData(PresetData& row);

// One catalogue row for file number `index` of a scan of `root`.
PresetData makeRow(int index, const juce::File& root, const juce::File& file,
                   const PresetFavourites::KeySet& favourites);

// The table's filters; every one must accept a row.
struct Filter
{
    bool favouritesOnly = false;
    juce::StringArray bankFilter; // bank keys, equal ignoring case
    juce::StringArray tagFilter;  // any of these equals one of the row's tags, ignoring case
    juce::String text;            // part of the name, ignoring case

    bool accepts(const PresetData& row) const;
};

// The rows of `catalogue` that `filter` accepts, in catalogue order.
juce::Array<PresetData> search(const juce::Array<PresetData>& catalogue, const Filter& filter);

struct BankDescription
{
    juce::String bankKey;
    juce::String bankDisplayName;
};

// The distinct banks (keys of two characters or more, compared in lower case; the first row of a
// bank gives its spelling and display name), ordered by display name ignoring case.
std::vector<BankDescription> getBanks(const juce::Array<PresetData>& catalogue);

// The distinct tags (two characters or more, compared in lower case; the first spelling met wins),
// ordered ignoring case.
juce::StringArray getTags(const juce::Array<PresetData>& catalogue);

// The table's columns.
enum Column
{
    favouriteColumn = 1,
    nameColumn = 2,
    tagsColumn = 3,
    soundbankColumn = 4
};

// Order of the table's rows for one column: favourites first whatever the direction; names, first
// tags and bank keys in natural order ignoring case, turned round when `direction` is -1.
struct PresetDataSorter
{
    int columnId = nameColumn;
    int direction = 1;

    int compareElements(const PresetData& a, const PresetData& b) const;
};

// Sorts `rows` by the column; rows that compare equal keep their order.
void sortRows(juce::Array<PresetData>& rows, int columnId, bool forwards);
} // namespace PresetCatalogue

// Reads preset files into catalogue rows on the process's reading worker
// (PresetFolderLister::ReadingWorker), which every scanner shares. Each scan fills rows that only
// it touches; a finished scan publishes them under a generation number, and only the newest
// scan's complete rows can be taken. A scan stops between two files, or two entries of a folder it
// walks, as soon as a newer scan starts or the scanner is destroyed, so neither waits for more
// than one file's read.
class PresetCatalogueScanner
{
public:
    // `onScanPublished` runs on the worker thread after a scan published its rows.
    explicit PresetCatalogueScanner(std::function<void()> onScanPublished = {});
    ~PresetCatalogueScanner();

    // Starts reading `files` (message thread); a scan still running is abandoned.
    void start(const juce::File& root, const juce::Array<juce::File>& files,
               const juce::StringArray& favouriteKeys);
    // The same for every file under `root` matching `wildcard`: the shared listing of the folder,
    // walked again on the worker when a folder changed or `walkAgain` asks for it.
    void start(const juce::File& root, const juce::String& wildcard, const juce::StringArray& favouriteKeys,
               bool walkAgain);

    // Moves the rows of the newest scan into `rows` when that scan has finished and was not yet
    // taken; returns whether it did.
    bool takeFinished(juce::Array<PresetData>& rows);

    // A scan was started and its rows were not taken yet.
    bool isPending() const { return started.load() != taken.load(); }

    // Abandons any scan and waits until one that is running has returned; its rows are never
    // published.
    void stop();

private:
    class ScanJob;

    void startJob(std::shared_ptr<ScanJob> job);
    void publish(int generation, juce::Array<PresetData>&& rows);
    bool isCurrent(int generation) const { return started.load() == generation; }

    std::function<void()> onScanPublished;
    std::atomic<int> started{0};
    std::atomic<int> taken{0};
    juce::CriticalSection publishLock;
    int publishedGeneration = 0;
    juce::Array<PresetData> publishedRows;
    // The running scan's stop, asked by its walk between folder entries.
    std::shared_ptr<PresetFolderLister::StopFlag> runningStop;
    PresetFolderLister::ReadingWorker worker;

    JUCE_DECLARE_NON_COPYABLE(PresetCatalogueScanner)
};
