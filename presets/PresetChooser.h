#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/PresetBrowser.h"

#include <functional>
#include <map>

class ZarnCore;

// The preset field: the current program's name, and on a click the preset menu (file dialogs,
// default preset, MIDI and audio switches, microtuning, presets folder, editor size and the whole
// preset folder tree).
class PresetChooser : public juce::Component
{
public:
    // Menu item ids; preset files follow from PopupMenuPresets::firstPresetId.
    enum MenuId
    {
        savePresetId = 1,
        loadPresetId = 2,
        loadDefaultPresetId = 3,
        setDefaultPresetId = 4,
        showPresetsFolderId = 5,
        lockTuningId = 8,
        midiProgramChangeId = 9,
        mtsId = 12,
        loadTuningId = 13,
        resetTuningId = 14,
        restoreSizeId = 15,
        audioOutputId = 16,
        midiOutputId = 17,
    };

    // The editor's size at scale 1, with and without the keyboard strip.
    static constexpr int designWidth = 1192;
    static constexpr int designHeightWithKeyboard = 722;
    static constexpr int designHeightWithoutKeyboard = 556;

    PresetChooser();
    ~PresetChooser() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}

    // Builds the menu as it would open now; also refills idToPath and currentPath.
    juce::PopupMenu buildMenu();

    // Performs a menu result, then refreshes the name. Does nothing for a deleted chooser or 0.
    static void optionsMenuStaticCallback(int result, PresetChooser* chooser);

    // Shows the program's current name exactly as it is; a notice stays instead while the program
    // it was shown for is current, until the field is clicked or the menu's next choice.
    void refreshName();
    // Shows `text` in the field in place of the name (a save that did not happen, a preset that
    // could not be read, so the name and the sound stayed as they were).
    void showNotice(const juce::String& text);
    // What a save's result shows: nothing new when the file was written, else a notice.
    void showSaveResult(bool written);

    static constexpr const char* presetNotSavedNotice = "PRESET NOT SAVED";
    static constexpr const char* defaultNotSavedNotice = "DEFAULT PRESET NOT SAVED";
    // Shown when the editor opens on an instance whose start could not install the whole factory
    // bank (a full disk): the next start with room finishes it.
    static constexpr const char* factoryPresetsNotInstalledNotice = "FACTORY PRESETS NOT INSTALLED";

    ZarnCore* core = nullptr;
    juce::String presetName;
    // Shown in place of the name while not empty (showNotice).
    juce::String notice;
    std::map<int, juce::String> idToPath;
    juce::String currentPath;
    PresetBrowser presetDialogs;
    // The plug-in editor, resized by "Restore original plug-in size"; may stay null.
    juce::Component* editor = nullptr;
    // Starts the file manager for "Show Presets Folder..." with its argument list.
    std::function<bool(const juce::StringArray&)> launchProcess;

private:
    // The program's name when the notice was shown.
    juce::String noticeShownFor;

    void perform(int id);
    // Loads a preset file as the menu does; says so in the field when it cannot be read.
    void loadFile(const juce::File& file, bool nameFromFile);
    void loadDefaultPreset();
    void setDefaultPreset();
    void showPresetsFolder();
    void restoreOriginalSize();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetChooser)
};
