#include "processor/ZarnPropertiesBase.h"

#include "presets/PresetFolderLister.h"
#include "processor/api/RegularFile.h"
#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"

#include "BinaryData.h"

#include <cstring>
#include <optional>
#include <string>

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

// True when the folder holds a folder (or a link to one). Read with readdir itself: JUCE's
// directory iterator makes each name a juce::String by a copy sized for the name's decoded
// characters, which a name that is not UTF-8 overruns.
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

bool isInside(const juce::File& file, const juce::File& folder)
{
    return file.isAChildOf(folder);
}

// Writes the settings in the framework's own file format, and replaces the file only once the
// written copy reads back whole: a stream can report success after a short write (a file-size
// limit, a full disk), and a truncated settings file would lose every key at the next start.
bool writeSettingsVerified(const juce::File& target, const juce::StringPairArray& values)
{
    juce::XmlElement doc("PROPERTIES");
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement("VALUE");
        e->setAttribute("name", values.getAllKeys()[i]);
        // Values that are XML themselves are stored as elements, as the framework reads them back.
        if (auto child = SafeXml::parse(values.getAllValues()[i]))
            e->addChildElement(child.release());
        else
            e->setAttribute("val", values.getAllValues()[i]);
    }
    const auto text = doc.toString();
    const auto expectedSize = text.getNumBytesAsUTF8();

    juce::TemporaryFile temporary(target);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        if (!out.write(text.toRawUTF8(), expectedSize))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    juce::MemoryBlock written;
    if (!temporary.getFile().loadFileAsData(written) || written.getSize() != expectedSize ||
        std::memcmp(written.getData(), text.toRawUTF8(), expectedSize) != 0)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

// True when a folder between `root` (exclusive) and `file` (exclusive) is a symbolic link: writing
// through it could leave the preset folder.
bool passesThroughLink(const juce::File& root, const juce::File& file)
{
    for (auto dir = file.getParentDirectory(); dir != root && dir.isAChildOf(root);
         dir = dir.getParentDirectory())
        if (dir.isSymbolicLink())
            return true;
    return false;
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
    : factoryBank(setup.bankData), factoryBankSize(setup.bankSize), pluginFolder(setup.pluginFolder)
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
    if (factoryBank == nullptr || factoryBankSize <= 0)
        return;

    const juce::File dir(getDefaultPresetDirectory());
    if (!presetFolderWasEmpty)
        return;

    const auto text = juce::String::createStringFromData(factoryBank, factoryBankSize);
    auto bank = juce::XmlDocument::parse(text);
    if (bank == nullptr || !bank->getTagName().equalsIgnoreCase("programs"))
        return;

    for (auto* entry : bank->getChildIterator())
    {
        const auto rel = sanitiseBankPath(entry->getStringAttribute("path", "Not Saved"));
        if (rel.isEmpty())
            continue;

        const auto target = dir.getChildFile(rel);
        if (!isInside(target, dir))
            continue;

        // Checked before any folder is made, so nothing is created through a link either.
        if (passesThroughLink(dir, target))
            continue;
        target.getParentDirectory().createDirectory();
        if (target.exists())
            continue;

        // writeTo goes through a temporary file, so a failed write leaves no half-written preset.
        entry->writeTo(target);
    }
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
    const auto found = PresetFolderLister::listFilesRecursively(dir, fileName);
    if (found.isEmpty())
        return {};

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

    const auto folder = file.getParentDirectory();
    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    for (int counter = 0; counter <= 999; ++counter)
    {
        const auto candidate =
            folder.getChildFile(stem + "_" + juce::String(counter).paddedLeft('0', 4) + extension);
        if (!candidate.exists())
            return candidate;
    }

    // All numbered names are taken: a random suffix still never names an existing file.
    for (;;)
    {
        const auto candidate = folder.getChildFile(
            stem + "_" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()) + extension);
        if (!candidate.exists())
            return candidate;
    }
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
