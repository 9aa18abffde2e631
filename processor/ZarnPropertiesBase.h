#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "processor/FactoryBankInstall.h"

#include <atomic>
#include <functional>

// The per-user settings file of an instance, the preset folder it decides on, the factory bank it
// unpacks into that folder on first start, and the default preset found there.
//
// Several instances (also in several host processes) share one settings file. Every save is a
// read-merge-write under a process-wide and an inter-process lock, so that one instance's save
// never drops keys that another instance stored meanwhile.
class ZarnPropertiesBase : private juce::ChangeListener, private juce::Timer
{
public:
    // Where the instance looks for things; the default is the running plug-in binary's folder and
    // the embedded factory bank. Tests point these elsewhere.
    struct Setup
    {
        juce::File pluginFolder;
        const void* bankData = nullptr;
        int bankSize = 0;
        // Called after each factory preset the install wrote, with how many it wrote so far: tests
        // end the process there, as a crash or a kill during the install would.
        std::function<void(int)> afterFactoryPreset;

        static Setup fromRunningPlugin();
    };

    ZarnPropertiesBase();
    explicit ZarnPropertiesBase(const Setup& setup);
    virtual ~ZarnPropertiesBase();

    // The preset folder with a trailing separator; computed anew at every call.
    virtual juce::String getDefaultPresetDirectory();
    // Unpacks the factory bank when the preset folder held no subfolder at construction, or
    // finishes an install that an earlier start began and could not finish (factoryBankMarkerName).
    virtual void createFactoryPresets();
    // True when this instance's start found the factory bank not wholly installed and could not
    // finish it (a full disk, a folder it may not write): the preset field says so.
    bool isFactoryBankIncomplete() const noexcept { return factoryBankIncomplete; }
    // Stores one setting and saves the settings file at once.
    virtual void setProperty(juce::String key, juce::String value);
    virtual juce::String getProperty(juce::String key, juce::String defaultValue);

    // Full path of the preset that loads at start, or an empty text: "default.quendel" at the top of
    // the preset folder, else the first in the listing's order found within a few levels of
    // subfolders and a bounded number of folders and entries (links followed, each real folder once).
    juce::String getDefaultPresetFile();
    juce::String addPresetSubFolder(juce::String path, const juce::String& name);
    void setScale(float scale);
    // A file name next to `file` that does not exist yet (Name_0000.ext, Name_0001.ext, ...), with
    // the stem shortened where the numbered name would be too long for the folder; a default File
    // when not even that fits.
    juce::File getUniqueFilename(juce::File file);

    // The user settings, also written directly by the editor and the preset menu.
    juce::PropertiesFile* getUserSettings() { return appProperties.getUserSettings(); }
    // Writes unsaved settings, merged with what other instances stored meanwhile.
    bool saveSettings();

    // The preset menu's two MIDI switches. The settings keys are the one truth: the setters store
    // the key and save; every save, merge and change message refreshes the atomic mirrors, which the
    // audio thread reads without the settings lock.
    // "midioutputdisabled" ("1"/"0"; on when its number is not 0): the host gets the incoming MIDI.
    bool isMidiOutputDisabled() const noexcept { return midiOutputDisabled.load(std::memory_order_relaxed); }
    void setMidiOutputDisabled(bool disabled);
    // "midiprogramchangedisabled" ("true"/"false"; on when the text is "true" ignoring case).
    bool isMidiProgramChangeDisabled() const noexcept
    {
        return midiProgramChangeDisabled.load(std::memory_order_relaxed);
    }
    void setMidiProgramChangeDisabled(bool disabled);

    const juce::String scaleKey{"scale"};
    const juce::String specialPresetsDirectoryKey{"specialPresetsDirectory"};
    const juce::String applicationName{"ZARN-Quendel-7"};
    const juce::String presetExtension{"quendel"};
    // The hidden file in the preset folder that records the factory bank's install.
    static constexpr const char* factoryBankMarkerName = FactoryBankInstall::markerName;

private:
    // Serialises settings saves between host processes; declared before the options that point at it.
    juce::InterProcessLock interProcessLock{"ZARN-Quendel-7-settings"};

public:
    juce::PropertiesFile::Options settingsOptions;
    juce::ApplicationProperties appProperties;
    const void* factoryBank = nullptr;
    int factoryBankSize = 0;
    bool presetFolderWasEmpty = false;
    const float defaultScale = 1.0f;

    static constexpr const char* specialPresetsDirectoryDefault = "enter presets directory path here!";
    static constexpr const char* specialPresetsDirectoryHint =
        "enter presets directory path here (needs write permissions)!";

private:
    void refreshMidiSwitches();
    void startListening();
    // Starts the save delay for unsaved changes (message thread).
    void scheduleSave();
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    // A change that no explicit save writes (the editor and the preset menu store some settings
    // directly) reaches the file this long after it, through saveSettings.
    static constexpr int saveDelayMilliseconds = 3000;

    juce::File pluginFolder;
    std::function<void(int)> afterFactoryPreset;
    bool factoryBankIncomplete = false;
    // The settings as this instance last read or wrote them; a save merges only what changed since.
    juce::StringPairArray syncedSettings{true};
    std::atomic<bool> midiOutputDisabled{false};
    std::atomic<bool> midiProgramChangeDisabled{false};
    // Set on the message thread; read by the destructor, which may run elsewhere.
    std::atomic<bool> listeningForChanges{false};

    JUCE_DECLARE_NON_COPYABLE(ZarnPropertiesBase)
};
