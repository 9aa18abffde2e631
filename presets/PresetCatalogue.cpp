/*
 * Turns preset files into catalogue rows and serves the browser table's filters, bank and tag
 * lists and sort orders, while PresetCatalogueScanner runs the reading on the shared worker. Each
 * start raises the generation counter, asks the previous job's stop flag to stop, and queues a
 * ScanJob. The job lists the folder when given a wildcard, or else takes the given files, then
 * builds one row per file with makeRow and hands the rows to publish. publish keeps them under
 * publishLock only while their generation is still the newest, and takeFinished moves them out
 * once per generation. stop raises the generation and marks it taken, so no older rows can be
 * taken after it.
 */
#include "presets/PresetCatalogue.h"

#include "presets/PresetMetadata.h"
#include "processor/api/SafeXml.h"

#include <algorithm>

namespace PresetCatalogue
{
juce::String getRelativePresetPath(const juce::File& root, const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    // A file directly in the root gives "." rather than an empty path, and applyFolderRule then
    // turns that "." into no bank.
    if (folder == root)
        return ".";
    // Backslashes become "/" so that applyFolderRule splits the folder the same way whatever
    // separator the path used.
    return folder.getRelativePathFrom(root).replaceCharacter('\\', '/');
}

void applyFolderRule(PresetData& row)
{
    juce::StringArray pieces;
    pieces.addTokens(row.relativeFolder, "/", "");
    const int n = pieces.size();

    juce::String key, displayName, tag;
    if (n == 1 || n == 2)
    {
        key = displayName = pieces[0];
        if (n == 2)
            tag = pieces[1];
    }
    else if (n >= 3)
    {
        // Every piece but the last joins the key with spaces. For "A/B/C/D" the key is "A B C",
        // the display name C and the tag D, so folders of the same name under different parents
        // stay different banks.
        for (int i = 0; i < n - 1; ++i)
            key << pieces[i] << " ";
        key = key.trim();
        displayName = pieces[n - 2];
        tag = pieces[n - 1];
    }

    // The root's "." gives one piece, so it lands in both the key and the display name, and both
    // are cleared here.
    if (key.equalsIgnoreCase("."))
        key = {};
    if (displayName.equalsIgnoreCase("."))
        displayName = {};

    row.bankKey = key;
    row.bankDisplayName = displayName;
    // The list always holds exactly one entry, an empty one when the folder gives no tag; getTags
    // skips such entries because they are shorter than two characters.
    row.tags = juce::StringArray(tag);
}

bool loadXmlData(PresetData& row)
{
    // An empty or relative path is refused before any reading, so a juce::File is only built from
    // an absolute path.
    if (row.path.isEmpty() || !juce::File::isAbsolutePath(row.path))
        return false;
    const auto document = SafeXml::parseFile(juce::File(row.path));
    if (document == nullptr)
        return false;
    PresetMetadata::loadXmlData(document.get(), row);
    return true;
}

PresetData makeRow(int index, const juce::File& root, const juce::File& file,
                   const PresetFavourites::KeySet& favourites)
{
    PresetData row;
    // The position in the scan's file list, counted from 0.
    row.index = index;
    row.path = file.getFullPathName();
    row.relativeFolder = getRelativePresetPath(root, file);
    // The name keeps the file name's bytes, also where they are not UTF-8: two presets whose names
    // differ only there are two rows with two favourite keys (read as U+FFFD, they shared one), and a
    // rename that keeps the name keeps the file. Such a byte is drawn as U+FFFD.
    row.name = file.getFileNameWithoutExtension();
    applyFolderRule(row);
    // The result is ignored: a file that does not read still gives a row, with its folder's bank
    // and tag and its file name.
    loadXmlData(row);
    // After the metadata: the key holds the bank and tags the file names.
    row.favourite = favourites.contains(PresetFavourites::storedKey(row.getUniqueString()));
    return row;
}

bool Filter::accepts(const PresetData& row) const
{
    // Each filter that is set can only reject the row; an empty list or empty text lets every row
    // through.
    if (favouritesOnly && !row.favourite)
        return false;

    if (!bankFilter.isEmpty())
    {
        bool found = false;
        // One match is enough; after the first, the || stops any further comparisons.
        for (const auto& entry : bankFilter)
            found = found || entry.equalsIgnoreCase(row.bankKey);
        if (!found)
            return false;
    }

    if (!tagFilter.isEmpty())
    {
        bool found = false;
        for (const auto& entry : tagFilter)
            found = found || row.tags.contains(entry, true);
        if (!found)
            return false;
    }

    // An empty text accepts every name.
    return text.isEmpty() || row.name.containsIgnoreCase(text);
}

juce::Array<PresetData> search(const juce::Array<PresetData>& catalogue, const Filter& filter)
{
    juce::Array<PresetData> shown;
    for (const auto& row : catalogue)
        if (filter.accepts(row))
            shown.add(row);
    return shown;
}

std::vector<BankDescription> getBanks(const juce::Array<PresetData>& catalogue)
{
    std::vector<BankDescription> banks;
    PresetFavourites::KeySet seen;
    for (const auto& row : catalogue)
    {
        // Keys shorter than two characters are left out, which also drops rows with no bank.
        if (row.bankKey.length() < 2 || seen.contains(row.bankKey))
            continue;
        seen.add(row.bankKey);
        banks.push_back({row.bankKey, row.bankDisplayName});
    }
    // The sort is stable, so banks that share a display name keep catalogue order. For example,
    // keys "X Pads" and "Y Pads" are both named Pads and stay in the order they were met.
    std::stable_sort(banks.begin(), banks.end(),
                     [](const BankDescription& a, const BankDescription& b)
                     { return a.bankDisplayName.compareIgnoreCase(b.bankDisplayName) < 0; });
    return banks;
}

juce::StringArray getTags(const juce::Array<PresetData>& catalogue)
{
    juce::StringArray tags;
    PresetFavourites::KeySet seen;
    for (const auto& row : catalogue)
        for (const auto& tag : row.tags)
        {
            if (tag.length() < 2 || seen.contains(tag))
                continue;
            seen.add(tag);
            tags.add(tag);
        }
    // The true argument sorts ignoring case.
    tags.sort(true);
    return tags;
}

int PresetDataSorter::compareElements(const PresetData& a, const PresetData& b) const
{
    // A row without tags sorts as an empty string, which comes before any tag.
    const auto firstTag = [](const PresetData& row)
    { return row.tags.isEmpty() ? juce::String() : row.tags[0]; };
    switch (columnId)
    {
    case favouriteColumn:
        // Favourites first in both directions.
        return (int)b.favourite - (int)a.favourite;
    case nameColumn:
        // Natural order puts "Pad 2" before "Pad 10".
        return a.name.compareNatural(b.name, false) * direction;
    case tagsColumn:
        return firstTag(a).compareNatural(firstTag(b), false) * direction;
    case soundbankColumn:
        return a.bankKey.compareNatural(b.bankKey, false) * direction;
    default:
        // An unknown column makes every pair equal, so the stable sort leaves the rows as they
        // were.
        return 0;
    }
}

void sortRows(juce::Array<PresetData>& rows, int columnId, bool forwards)
{
    PresetDataSorter sorter{columnId, forwards ? 1 : -1};
    // The true argument keeps rows that compare equal in their current order.
    rows.sort(sorter, true);
}
} // namespace PresetCatalogue

//==============================================================================
class PresetCatalogueScanner::ScanJob
{
public:
    // The job keeps its own copies of the root, files, wildcard and favourites; its only reference
    // to outside data is the scanner.
    ScanJob(PresetCatalogueScanner& scannerToFill, int generationToRun, const juce::File& rootFolder,
            const juce::Array<juce::File>& filesToRead, const juce::String& wildcardToList,
            bool walkAgainAsked, const juce::StringArray& favouriteKeys)
        : scanner(scannerToFill), generation(generationToRun), root(rootFolder), files(filesToRead),
          wildcard(wildcardToList), walkAgain(walkAgainAsked), favourites(favouriteKeys),
          stop(std::make_shared<PresetFolderLister::StopFlag>())
    {
    }

    void run()
    {
        // A job queued behind a newer start returns without reading anything.
        if (stop->isStopRequested() || !scanner.isCurrent(generation))
            return;
        auto toRead = files;
        if (wildcard.isNotEmpty())
        {
            const auto listing = PresetFolderLister::currentListing(root, wildcard, *stop, walkAgain);
            // A null listing ends the job without publishing.
            if (listing == nullptr)
                return;
            toRead = listing->files;
        }

        juce::Array<PresetData> rows;
        rows.ensureStorageAllocated(toRead.size());
        for (int i = 0; i < toRead.size(); ++i)
        {
            // Checked before each file, so a newer start or a stop costs at most one more file
            // read.
            if (stop->isStopRequested() || !scanner.isCurrent(generation))
                return;
            rows.add(PresetCatalogue::makeRow(i, root, toRead.getReference(i), favourites));
        }
        // publish checks the generation again under the lock, because a newer start can come after
        // the last check.
        scanner.publish(generation, std::move(rows));
    }

    PresetCatalogueScanner& scanner;
    const int generation;
    const juce::File root;
    const juce::Array<juce::File> files;
    const juce::String wildcard;
    const bool walkAgain;
    const PresetFavourites::KeySet favourites;
    // The flag is shared with the scanner's runningStop, so a later start or stop can ask it to
    // stop.
    const std::shared_ptr<PresetFolderLister::StopFlag> stop;
};

PresetCatalogueScanner::PresetCatalogueScanner(std::function<void()> onPublished)
    : onScanPublished(std::move(onPublished))
{
}

PresetCatalogueScanner::~PresetCatalogueScanner()
{
    // The destructor stops any scan and waits for a running job, so no job is left holding a
    // reference to a destroyed scanner.
    stop();
}

void PresetCatalogueScanner::start(const juce::File& root, const juce::Array<juce::File>& files,
                                   const juce::StringArray& favouriteKeys)
{
    // The counter is raised before use, so the first scan has generation 1 while
    // publishedGeneration and taken start at 0.
    const int generation = ++started;
    startJob(std::make_shared<ScanJob>(*this, generation, root, files, juce::String(), false, favouriteKeys));
}

void PresetCatalogueScanner::start(const juce::File& root, const juce::String& wildcard,
                                   const juce::StringArray& favouriteKeys, bool walkAgain)
{
    const int generation = ++started;
    startJob(std::make_shared<ScanJob>(*this, generation, root, juce::Array<juce::File>(), wildcard,
                                       walkAgain, favouriteKeys));
}

void PresetCatalogueScanner::startJob(std::shared_ptr<ScanJob> job)
{
    // The scan it replaces ends its walk at the next folder entry.
    if (runningStop != nullptr)
        runningStop->requestStop();
    runningStop = job->stop;
    // The lambda holds a copy of the shared pointer, which keeps the job alive for as long as the
    // queued task.
    worker.add([job] { job->run(); });
}

void PresetCatalogueScanner::publish(int generation, juce::Array<PresetData>&& rows)
{
    {
        const juce::ScopedLock lock(publishLock);
        // A newer scan may have started while this one read its last file.
        if (!isCurrent(generation))
            return;
        publishedGeneration = generation;
        publishedRows = std::move(rows);
    }
    // The callback runs outside the lock, on the worker thread.
    if (onScanPublished)
        onScanPublished();
}

bool PresetCatalogueScanner::takeFinished(juce::Array<PresetData>& rows)
{
    const juce::ScopedLock lock(publishLock);
    const int newest = started.load();
    // Returns false when the newest scan has not published yet or its rows were already taken. For
    // example, with started 3 and publishedGeneration 2 there is nothing to take.
    if (publishedGeneration != newest || taken.load() == newest)
        return false;
    rows = std::move(publishedRows);
    publishedRows.clearQuick();
    // Setting taken to the newest generation makes isPending false until the next start.
    taken = newest;
    return true;
}

void PresetCatalogueScanner::stop()
{
    // A new generation makes a running job stop before its next file, its stop flag before the next
    // entry of a folder it walks; the wait is then one read.
    ++started;
    // The new generation counts as taken, so isPending turns false and takeFinished refuses any
    // rows a job might still publish.
    taken = started.load();
    if (runningStop != nullptr)
        runningStop->requestStop();
    worker.abandon();
}
