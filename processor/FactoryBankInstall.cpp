#include "processor/FactoryBankInstall.h"

#include "processor/api/FileDescriptor.h"
#include "processor/api/RegularFile.h"
#include "processor/api/VerifiedFile.h"

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace FactoryBankInstall
{
namespace
{
bool isInside(const juce::File& file, const juce::File& folder)
{
    return file.isAChildOf(folder);
}

// A bank entry's relative path, or an empty text when it could name something outside the folder.
juce::String sanitiseBankPath(juce::String rel)
{
    rel = rel.replaceCharacter('\\', '/');
    while (rel.endsWithChar('/'))
        rel = rel.dropLastCharacters(1);
    if (rel.isEmpty() || rel.startsWithChar('/') || rel.startsWithChar('~') || rel.containsChar(0))
        return {};
    for (auto& part : juce::StringArray::fromTokens(rel, "/", ""))
        if (part.isEmpty() || part == "." || part == "..")
            return {};
    return rel;
}

// True when every entry of `folder` (below `root`) other than hidden files is a folder of the bank
// (bankFolders: paths relative to root, as UTF-8 bytes) holding the same, so no preset anywhere.
// Read with readdir itself, names compared as bytes: a name that is not UTF-8 is no bank folder.
bool holdsOnlyEmptyBankFolders(const std::string& rootPath, const std::string& relative,
                               const std::set<std::string>& bankFolders, int depth)
{
    if (depth > 8)
        return false;
    const auto path = relative.empty() ? rootPath : rootPath + "/" + relative;
    DIR* const dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return false;
    bool onlyBankFolders = true;
    std::vector<std::string> subfolders;
    while (onlyBankFolders)
    {
        const auto* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        if (entry->d_name[0] == '.')
            continue;
        const auto child = relative.empty() ? std::string(entry->d_name) : relative + "/" + entry->d_name;
        struct stat info
        {
        };
        onlyBankFolders = bankFolders.count(child) > 0 &&
                          ::lstat((rootPath + "/" + child).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (onlyBankFolders)
            subfolders.push_back(child);
    }
    ::closedir(dir);
    for (const auto& subfolder : subfolders)
        onlyBankFolders =
            onlyBankFolders && holdsOnlyEmptyBankFolders(rootPath, subfolder, bankFolders, depth + 1);
    return onlyBankFolders;
}

bool holdsOnlyEmptyBankFolders(const juce::File& root, const std::set<std::string>& bankFolders)
{
    std::string rootPath = root.getFullPathName().toStdString();
    while (rootPath.size() > 1 && rootPath.back() == '/')
        rootPath.pop_back();
    return holdsOnlyEmptyBankFolders(rootPath, {}, bankFolders, 0);
}

// The factory bank's install record in the preset folder (markerName).
namespace FactoryBankMarker
{
constexpr const char* installingText = "installing\n";
constexpr const char* completeText = "complete\n";

enum class State
{
    missing,
    installing,
    complete,
    // A file of the folder with other text (a later version's record, say): left alone, silently.
    other,
    // No file of the folder itself: a link (which would lead the "complete" write out of the
    // folder), a folder, FIFO or device, a file longer than a record, one that cannot be read.
    // Left alone too, but the bank's state cannot be known: the start says it did not install.
    notAFile
};

// "installing\n" and "complete\n" with room to spare; a longer file is nothing this program wrote.
constexpr juce::int64 maxRecordBytes = 64;

// Read without following a link and without waiting (a FIFO put there since).
State read(const juce::File& marker)
{
    struct stat named
    {
    };
    if (::lstat(marker.getFullPathName().toRawUTF8(), &named) != 0 && errno == ENOENT)
        return State::missing;
    const auto bytes = RegularFile::readBytes(marker, maxRecordBytes, RegularFile::Links::refuse);
    if (!bytes.has_value())
        return State::notAFile;
    const auto text = bytes->toString();
    if (text == installingText)
        return State::installing;
    return text == completeText ? State::complete : State::other;
}

// The record that an install begins: made only where there is none.
VerifiedFile::Options newRecord()
{
    VerifiedFile::Options options;
    options.replaceExisting = false;
    return options;
}
} // namespace FactoryBankMarker

bool writeTextInto(int folder, const std::string& name, const juce::String& text,
                   const VerifiedFile::Options& options)
{
    return VerifiedFile::writeInto(folder, name, text.toRawUTF8(), text.getNumBytesAsUTF8(), options);
}
} // namespace

bool run(const Request& request)
{
    const auto& dir = request.presetFolder;
    const auto marker = dir.getChildFile(markerName);
    const auto state = FactoryBankMarker::read(marker);
    // Neither written through nor replaced: a link there is the user's, and may be meant.
    if (state == FactoryBankMarker::State::notAFile)
        return false;
    if (state == FactoryBankMarker::State::complete || state == FactoryBankMarker::State::other)
        return true;

    const auto text = juce::String::createStringFromData(request.bankData, request.bankSize);
    auto bank = juce::XmlDocument::parse(text);
    if (bank == nullptr || !bank->getTagName().equalsIgnoreCase("programs"))
        return true;

    struct Entry
    {
        // Relative to the preset folder, as bytes.
        std::string folder;
        std::string name;
        juce::XmlElement* preset;
    };
    std::vector<Entry> entries;
    std::set<std::string> bankFolders;
    for (auto* entry : bank->getChildIterator())
    {
        const auto rel = sanitiseBankPath(entry->getStringAttribute("path", "Not Saved"));
        if (rel.isEmpty())
            continue;
        const auto target = dir.getChildFile(rel);
        if (!isInside(target, dir))
            continue;
        const auto path = rel.toStdString();
        const auto slash = path.rfind('/');
        if (slash == std::string::npos)
            entries.push_back({{}, path, entry});
        else
            entries.push_back({path.substr(0, slash), path.substr(slash + 1), entry});
        for (auto folder = target.getParentDirectory(); folder != dir && folder.isAChildOf(dir);
             folder = folder.getParentDirectory())
            bankFolders.insert(folder.getRelativePathFrom(dir).toStdString());
    }

    if (entries.empty())
        return true;

    // Without the marker, a folder with subfolders was filled by an earlier version (complete or
    // not, the two look alike, and the user may have deleted presets since) or by the user: left
    // alone, unless it holds nothing but the bank's own folders, empty, as an earlier version's
    // start on a full disk left it.
    if (state == FactoryBankMarker::State::missing && !request.presetFolderWasEmpty &&
        !holdsOnlyEmptyBankFolders(dir, bankFolders))
        return true;

    // Every write of the install goes into the preset folder this holds, and into bank folders
    // reached from it one name at a time without following a link: a bank folder that is a link, or
    // becomes one meanwhile, is not the bank's, and nothing is made, written or cleared where it
    // leads.
    const FileDescriptor presets(::open(dir.getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (presets.fd < 0)
        return false;

    // Recorded before the first folder is made, so that a start cut short (a full disk, a crash)
    // leaves a folder that the next start recognises as unfinished; a start that cannot even write
    // this makes nothing at all.
    // Another instance that starts at the same time may have written it first (EEXIST).
    if (state == FactoryBankMarker::State::missing &&
        !writeTextInto(presets.fd, markerName, FactoryBankMarker::installingText,
                       FactoryBankMarker::newRecord()) &&
        errno != EEXIST)
        return false;

    // A start killed during the install left its temporary file in the bank folder it was writing,
    // where the starts' own clearing (the top of the preset folder) never looks; a write into that
    // folder takes it only when it comes late enough, and the bank's folders may see no write again.
    // Cleared before the writes, so that the space it holds is there for them.
    for (const auto& folder : bankFolders)
        (void)VerifiedFile::removeAbandonedTemporariesBelow(presets.fd, folder);

    // Some 360 new files: flushed to the disk once at the end rather than one by one, which would
    // double the time the first start takes.
    VerifiedFile::Options newPresetFlushedLater;
    newPresetFlushedLater.replaceExisting = false;
    newPresetFlushedLater.flushEach = false;
    bool allThere = true;
    int written = 0;
    for (const auto& entry : entries)
    {
        const FileDescriptor folder(VerifiedFile::openFolderBelow(presets.fd, entry.folder, true));
        if (folder.fd < 0)
        {
            // A link or a file of the user's where the bank has a folder stays, as any file that
            // exists.
            allThere = allThere && errno == ENOTDIR;
            continue;
        }
        // Files that exist are never overwritten (a user's own file at that path, or a preset an
        // earlier start of the same install wrote), nor one that appears meanwhile; a failed write
        // leaves no half-written preset.
        if (writeTextInto(folder.fd, entry.name, entry.preset->toString(), newPresetFlushedLater))
        {
            if (request.afterEachPreset)
                request.afterEachPreset(++written);
        }
        else if (errno != EEXIST)
        {
            allThere = false;
        }
    }

    // "complete" only once every preset is on the disk: a crash before leaves "installing", and
    // the next start finishes the install. The record is replaced where it is, never through a link
    // put there meanwhile.
    allThere = allThere && VerifiedFile::syncFileSystemOf(dir) &&
               writeTextInto(presets.fd, markerName, FactoryBankMarker::completeText, {});
    return allThere;
}
} // namespace FactoryBankInstall
