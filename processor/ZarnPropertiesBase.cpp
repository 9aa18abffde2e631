#include "processor/ZarnPropertiesBase.h"

#include "presets/PresetFileActions.h"
#include "presets/PresetFolderLister.h"
#include "processor/api/RegularFile.h"
#include "processor/api/SafeXml.h"
#include "processor/api/VerifiedFile.h"
#include "processor/api/ZarnConstants.h"

#include "BinaryData.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <fnmatch.h>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace
{
// Same-process instances share one settings file, and the inter-process lock (a file lock) does
// not exclude threads of one process from each other.
juce::CriticalSection& settingsSaveLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// The keys the program itself stores (the file ignores their case).
const juce::StringArray& knownSettingsKeys()
{
    static const juce::StringArray keys{"scale",
                                        "specialPresetsDirectory",
                                        midiProgramChangeDisabledProperty,
                                        midiOutputDisabledProperty,
                                        backgroundColourTypeProperty,
                                        keyboardVisibleProperty,
                                        tuningDirectoryProperty,
                                        browserScaleProperty};
    return keys;
}

// Entries a settings file may hold for the framework to read it. The framework keeps them in a
// list that it searches for every entry it adds, so 30,000 entries took seconds at every
// instance's start; the program stores a handful of keys, and this leaves room for many more.
constexpr int maxSettingsEntries = 256;

// The settings file's entries whose keys the program knows (the first of each), read with the
// program's own reader; nothing for a file it cannot read.
juce::StringPairArray knownSettingsIn(const juce::File& file)
{
    juce::StringPairArray known(true);
    const auto document = SafeXml::parseFile(file);
    if (document == nullptr || !document->hasTagName("PROPERTIES"))
        return known;
    for (const auto* entry : document->getChildWithTagNameIterator("VALUE"))
    {
        const auto key = entry->getStringAttribute("name");
        if (knownSettingsKeys().contains(key, true) && !known.containsKey(key))
            known.set(key, entry->getStringAttribute("val"));
    }
    return known;
}

// JUCE reads the settings file with its own parser, which a damaged or hostile file can crash or
// hang (see SafeXml), and a FIFO in its place would block its open for good; a file of very many
// entries keeps it busy for seconds. False for such a file; a missing or empty file is read safely.
bool settingsFileIsSafe(const juce::File& file)
{
    switch (RegularFile::check(file))
    {
    case RegularFile::Check::missing:
        return true;
    case RegularFile::Check::notRegular:
        // A FIFO or a device: the framework's own open would wait on it, or read it without end.
        return false;
    case RegularFile::Check::unreadable:
        // The framework's own open fails as harmlessly.
        return true;
    case RegularFile::Check::regular:
        break;
    }
    if (file.getSize() == 0)
        return true;
    const auto document = SafeXml::parseFile(file);
    return document != nullptr && document->getNumChildElements() <= maxSettingsEntries;
}

// True when the folder holds a folder (or a link to one). Read with readdir itself, which stops at
// the first folder and makes no juce::String of any name on the way.
bool hasSubfolder(const juce::File& folder)
{
    const std::string path = folder.getFullPathName().toRawUTF8();
    DIR* const dir = path.empty() ? nullptr : ::opendir(path.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    while (!found)
    {
        const auto* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        if (std::strspn(entry->d_name, ".") == std::strlen(entry->d_name))
            continue;
        if (entry->d_type == DT_DIR)
            found = true;
        else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
        {
            struct stat info
            {
            };
            found = ::stat((path + "/" + entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
    }
    ::closedir(dir);
    return found;
}

// The settings in the framework's own file format: all of them, or only the entries whose keys
// the program knows.
juce::String settingsText(const juce::StringPairArray& values, bool knownKeysOnly)
{
    juce::XmlElement doc("PROPERTIES");
    for (int i = 0; i < values.size(); ++i)
    {
        if (knownKeysOnly && !knownSettingsKeys().contains(values.getAllKeys()[i], true))
            continue;
        auto* e = doc.createNewChildElement("VALUE");
        e->setAttribute("name", values.getAllKeys()[i]);
        // Values that are XML themselves are stored as elements, as the framework reads them back.
        if (auto child = SafeXml::parse(values.getAllValues()[i]))
            e->addChildElement(child.release());
        else
            e->setAttribute("val", values.getAllValues()[i]);
    }
    // The text the framework's own save writes (XML declaration, lines wrapped at 60 columns, CR LF),
    // so a file written here still reads wherever the framework reads it.
    return doc.toString();
}

// Writes the settings in the framework's own file format through VerifiedFile: a truncated
// settings file would lose every key at the next start.
bool writeSettingsVerified(const juce::File& target, const juce::StringPairArray& values)
{
    // The framework's format makes a reference of every character outside printable ASCII, so
    // long texts of other programs' entries (the file is shared by name), read well, can pass the
    // reader's bounds once written so, and so can their number with this instance's keys added:
    // the next start would set the whole file aside. Only the program's own entries are written
    // then, as when a file is set aside; and never a file that the next start would set aside.
    const auto readsBack = [](const juce::String& text)
    {
        const auto document = SafeXml::parse(text);
        return document != nullptr && document->getNumChildElements() <= maxSettingsEntries;
    };
    auto text = settingsText(values, false);
    if (!readsBack(text))
        text = settingsText(values, true);
    if (!readsBack(text))
        return false;
    (void)target.getParentDirectory().createDirectory();
    return VerifiedFile::writeText(target, text);
}

// The default preset is looked for while the host waits for a new instance, so the search has
// bounds that a preset folder holding a link to "/" or "/proc" cannot stretch: level by level from
// the preset folder (the factory bank is two levels deep), at most so many levels, folders and
// folder entries. A real folder is read once however many links lead to it.
namespace DefaultSearch
{
constexpr int maxLevels = 4; // the preset folder and three levels of subfolders
constexpr int maxFolders = 256;
constexpr int maxEntries = 20000;

struct Pending
{
    juce::File folder;
    int level = 0;
};

// Every file named `fileName` (ignoring case, as the preset listing matches a single name) within
// the bounds, in no order.
juce::Array<juce::File> find(const juce::File& root, const juce::String& fileName)
{
    juce::Array<juce::File> found;
    std::set<std::pair<dev_t, ino_t>> seen;
    std::deque<Pending> queue;
    struct stat rootInfo
    {
    };
    if (::stat(root.getFullPathName().toRawUTF8(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode))
        return found;
    seen.insert({rootInfo.st_dev, rootInfo.st_ino});
    queue.push_back({root, 0});

    const auto pattern = fileName.toStdString();
    int foldersRead = 0;
    int entriesRead = 0;
    while (!queue.empty() && foldersRead < maxFolders && entriesRead < maxEntries)
    {
        const auto current = queue.front();
        queue.pop_front();
        ++foldersRead;

        DIR* const dir = ::opendir(current.folder.getFullPathName().toRawUTF8());
        if (dir == nullptr)
            continue;
        const auto parent = juce::File::addTrailingSeparator(current.folder.getFullPathName());
        juce::Array<juce::File> subfolders;
        while (entriesRead < maxEntries)
        {
            const auto* entry = ::readdir(dir);
            if (entry == nullptr)
                break;
            ++entriesRead;
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const bool matches = ::fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD) == 0;
            const bool mayBeFolder =
                current.level + 1 < maxLevels &&
                (entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN);
            if (!matches && !mayBeFolder)
                continue;

            // Built from exactly the name's bytes: the framework's one-pointer form sizes its copy by
            // decoding, and a name that is not UTF-8 would run past it.
            const auto* name = entry->d_name;
            const auto path = parent + juce::String(juce::CharPointer_UTF8(name),
                                                    juce::CharPointer_UTF8(name + std::strlen(name)));
            struct stat info
            {
            };
            if (::stat(path.toRawUTF8(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode))
            {
                if (mayBeFolder && seen.insert({info.st_dev, info.st_ino}).second)
                    subfolders.add(juce::File::createFileWithoutCheckingPath(path));
            }
            else if (matches && S_ISREG(info.st_mode))
            {
                found.add(juce::File::createFileWithoutCheckingPath(path));
            }
        }
        ::closedir(dir);

        // In the preset listing's order, so that the bounds cut the same folders every time.
        std::sort(subfolders.begin(), subfolders.end(),
                  [](const juce::File& a, const juce::File& b)
                  { return PresetFolderLister::compareNatural(a, b) < 0; });
        for (const auto& subfolder : subfolders)
            queue.push_back({subfolder, current.level + 1});
    }
    return found;
}
} // namespace DefaultSearch
} // namespace

ZarnPropertiesBase::Setup ZarnPropertiesBase::Setup::fromRunningPlugin()
{
    Setup setup;
    setup.pluginFolder =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    setup.bankData = BinaryData::factory_ZARNQuendel7_quendelAll;
    setup.bankSize = BinaryData::factory_ZARNQuendel7_quendelAllSize;
    return setup;
}

ZarnPropertiesBase::ZarnPropertiesBase() : ZarnPropertiesBase(Setup::fromRunningPlugin()) {}

ZarnPropertiesBase::ZarnPropertiesBase(const Setup& setup)
    : factoryBank(setup.bankData), factoryBankSize(setup.bankSize), pluginFolder(setup.pluginFolder),
      afterFactoryPreset(setup.afterFactoryPreset)
{
    settingsOptions.applicationName = applicationName;
    settingsOptions.filenameSuffix = "xml";
    settingsOptions.folderName = ".nivomark";
    settingsOptions.osxLibrarySubFolder = "Application Support";
    settingsOptions.commonToAllUsers = false;
    settingsOptions.ignoreCaseOfKeyNames = true;
    settingsOptions.doNotSave = false;
    // Saves go through saveSettings() (merging with other instances), never the file's own timer.
    settingsOptions.millisecondsBeforeSaving = -1;
    settingsOptions.storageFormat = juce::PropertiesFile::storeAsXML;
    settingsOptions.processLock = &interProcessLock;

    appProperties.setStorageParameters(settingsOptions);
    // A settings file that is not safe to read is moved aside (kept for a look), and the settings
    // start afresh with the keys the program knows from it, as far as they can be read.
    juce::StringPairArray carriedOver(true);
    if (const auto file = settingsOptions.getDefaultFile(); !settingsFileIsSafe(file))
    {
        if (RegularFile::check(file) == RegularFile::Check::regular)
            carriedOver = knownSettingsIn(file);
        if (!file.moveFileTo(file.getSiblingFile(file.getFileName() + ".unreadable")))
            file.deleteFile();
    }
    auto* settings = appProperties.getUserSettings();
    {
        const juce::ScopedLock sl(settings->getLock());
        syncedSettings = settings->getAllProperties();
        // As changes of this instance, so that the next save writes them.
        for (const auto& key : carriedOver.getAllKeys())
            settings->setValue(key, carriedOver[key]);
    }
    // Change messages arrive on the message thread, and the listener is registered there. An
    // instance built on another thread (the Linux VST3 wrapper builds the processor on the host's
    // thread while its own message thread runs; some hosts use a worker) registers from its first
    // timer callback instead: without the listener, a change that nobody saves explicitly would
    // wait for the next explicit save.
    if (juce::MessageManager::existsAndIsCurrentThread())
        startListening();
    else if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer(1);

    const auto special = getProperty(specialPresetsDirectoryKey, specialPresetsDirectoryDefault);
    if (!special.startsWith("/") && !special.startsWith("~"))
    {
        settings->setValue(specialPresetsDirectoryKey, juce::String(specialPresetsDirectoryHint));
        saveSettings();
    }
    else if (carriedOver.size() > 0)
        saveSettings();

    const juce::File dir(getDefaultPresetDirectory());
    presetFolderWasEmpty = !hasSubfolder(dir);

    createFactoryPresets();
    refreshMidiSwitches();

    // Where a save or settings write killed in an earlier run (kill -9, a crash) left its temporary
    // file; a write into any other folder removes those there.
    (void)VerifiedFile::removeAbandonedTemporaries(settingsOptions.getDefaultFile().getParentDirectory());
    (void)VerifiedFile::removeAbandonedTemporaries(dir);
}

ZarnPropertiesBase::~ZarnPropertiesBase()
{
    stopTimer();
    if (auto* settings = appProperties.getUserSettings())
    {
        if (listeningForChanges.load())
            settings->removeChangeListener(this);
        saveSettings();
        // Whatever could not be written is given up here: the framework's own save on closing
        // would neither merge with other instances nor check what it wrote.
        settings->setNeedsToBeSaved(false);
    }
    appProperties.closeFiles();
}

juce::String ZarnPropertiesBase::getDefaultPresetDirectory()
{
    const auto sep = juce::File::getSeparatorString();

    if (pluginFolder != juce::File())
    {
        const auto besidePlugin = pluginFolder.getChildFile(applicationName).getChildFile("presets");
        if (besidePlugin.exists())
            return besidePlugin.getFullPathName() + sep;
    }

    const auto special = getProperty(specialPresetsDirectoryKey, {});
    if (special.startsWith("~") || special.startsWith("/"))
    {
        const juce::File folder(special);
        if (folder.isDirectory() && folder.hasWriteAccess())
            return folder.getFullPathName() + sep;
    }

    auto* settings = appProperties.getUserSettings();
    const auto folder =
        settings->getFile().getParentDirectory().getChildFile(applicationName).getChildFile("presets");
    folder.createDirectory();
    return folder.getFullPathName() + sep;
}

void ZarnPropertiesBase::createFactoryPresets()
{
    factoryBankIncomplete = false;
    if (factoryBank == nullptr || factoryBankSize <= 0)
        return;

    FactoryBankInstall::Request request;
    request.presetFolder = juce::File(getDefaultPresetDirectory());
    request.bankData = factoryBank;
    request.bankSize = factoryBankSize;
    request.presetFolderWasEmpty = presetFolderWasEmpty;
    request.afterEachPreset = afterFactoryPreset;
    factoryBankIncomplete = !FactoryBankInstall::run(request);
}

void ZarnPropertiesBase::setProperty(juce::String key, juce::String value)
{
    appProperties.getUserSettings()->setValue(key, value);
    saveSettings();
}

juce::String ZarnPropertiesBase::getProperty(juce::String key, juce::String defaultValue)
{
    return appProperties.getUserSettings()->getValue(key, defaultValue);
}

juce::String ZarnPropertiesBase::getDefaultPresetFile()
{
    const juce::File dir(getDefaultPresetDirectory());
    if (!dir.isDirectory())
        return {};

    const auto fileName = "default." + presetExtension;

    // The top-level default is what "Set as Default Preset" writes, so it always wins.
    const auto topLevel = dir.getChildFile(fileName);
    if (topLevel.existsAsFile())
        return topLevel.getFullPathName();

    // Sorted, so that which of several defaults in subfolders loads does not depend on the file system.
    auto found = DefaultSearch::find(dir, fileName);
    if (found.isEmpty())
        return {};
    std::sort(found.begin(), found.end(),
              [](const juce::File& a, const juce::File& b)
              { return PresetFolderLister::compareNaturalPaths(a, b) < 0; });
    return found.getFirst().getFullPathName();
}

juce::String ZarnPropertiesBase::addPresetSubFolder(juce::String path, const juce::String&)
{
    return path + "presets" + juce::File::getSeparatorString();
}

void ZarnPropertiesBase::setScale(float scale)
{
    const auto clamped = juce::jlimit(0.1f, 6.0f, std::isfinite(scale) ? scale : defaultScale);
    appProperties.getUserSettings()->setValue(scaleKey, static_cast<double>(clamped));
    saveSettings();
}

juce::File ZarnPropertiesBase::getUniqueFilename(juce::File file)
{
    if (file.getFullPathName().isEmpty() || !file.exists())
        return file;

    // A name that already uses every byte the folder allows gets a shortened stem, so the number
    // still fits.
    return PresetFileActions::freeName(file.getParentDirectory(), file.getFileNameWithoutExtension(), {},
                                       file.getFileExtension(), false);
}

bool ZarnPropertiesBase::saveSettings()
{
    auto* settings = appProperties.getUserSettings();
    if (settings == nullptr)
        return false;

    const juce::ScopedLock processWide(settingsSaveLock());
    const juce::ScopedLock sl(settings->getLock());
    const juce::InterProcessLock::ScopedLockType otherProcesses(interProcessLock);

    if (!settings->needsToBeSaved())
        return true;

    // What this instance changed since it last read or wrote the file.
    const auto mine = settings->getAllProperties();
    juce::StringPairArray changed(true);
    juce::StringArray removed;
    for (auto& key : mine.getAllKeys())
        if (!syncedSettings.containsKey(key) || syncedSettings[key] != mine[key])
            changed.set(key, mine[key]);
    for (auto& key : syncedSettings.getAllKeys())
        if (!mine.containsKey(key))
            removed.add(key);

    // Take up what other instances saved, then put this instance's changes on top.
    settings->getAllProperties().clear();
    std::optional<juce::StringPairArray> onDisk;
    if (settingsFileIsSafe(settings->getFile()) && settings->reload())
    {
        onDisk = settings->getAllProperties();
        for (auto& key : changed.getAllKeys())
            settings->getAllProperties().set(key, changed[key]);
        for (auto& key : removed)
            settings->getAllProperties().remove(juce::StringRef(key));
    }
    else
    {
        // An unreadable file is replaced by this instance's view rather than merged.
        settings->getAllProperties().clear();
        settings->getAllProperties().addArray(mine);
    }

    const bool saved = writeSettingsVerified(settings->getFile(), settings->getAllProperties());
    settings->setNeedsToBeSaved(!saved);
    if (saved)
        syncedSettings = settings->getAllProperties();
    else if (onDisk.has_value())
        // What is on disk now is what the file holds; this instance's changes stay in memory as
        // changes against it, so the next save writes them.
        syncedSettings = *onDisk;
    refreshMidiSwitches();
    return saved;
}

void ZarnPropertiesBase::setMidiOutputDisabled(bool disabled)
{
    setProperty("midioutputdisabled", disabled ? "1" : "0");
}

void ZarnPropertiesBase::setMidiProgramChangeDisabled(bool disabled)
{
    setProperty("midiprogramchangedisabled", disabled ? "true" : "false");
}

void ZarnPropertiesBase::refreshMidiSwitches()
{
    auto* settings = appProperties.getUserSettings();
    if (settings == nullptr)
        return;
    midiOutputDisabled.store(settings->getBoolValue("midioutputdisabled", false), std::memory_order_relaxed);
    midiProgramChangeDisabled.store(settings->getValue("midiprogramchangedisabled").equalsIgnoreCase("true"),
                                    std::memory_order_relaxed);
}

void ZarnPropertiesBase::startListening()
{
    if (auto* settings = appProperties.getUserSettings())
    {
        settings->addChangeListener(this);
        listeningForChanges = true;
    }
}

void ZarnPropertiesBase::scheduleSave()
{
    // A running countdown is left alone: a stream of changes must not keep postponing the save of
    // the first one.
    if (auto* settings = appProperties.getUserSettings();
        settings != nullptr && settings->needsToBeSaved() && !isTimerRunning())
        startTimer(saveDelayMilliseconds);
}

void ZarnPropertiesBase::changeListenerCallback(juce::ChangeBroadcaster*)
{
    refreshMidiSwitches();
    scheduleSave();
}

void ZarnPropertiesBase::timerCallback()
{
    stopTimer();
    if (!listeningForChanges.load())
    {
        // Built on another thread: from here on change messages arrive; what changed meanwhile
        // is caught up with now.
        startListening();
        refreshMidiSwitches();
        scheduleSave();
        return;
    }
    saveSettings();
}
