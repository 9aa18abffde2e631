#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "look/ZarnBrowserLookAndFeel.h"
#include "look/ZarnIconButtonComponent.h"
#include "presets/PresetInfoComponent.h"
#include "presets/ZarnFileBrowserTextButtonComponent.h"
#include "presets/ZarnFilterView.h"
#include "presets/ZarnPresetListBox.h"

#include <atomic>
#include <functional>
#include <memory>

class IZarnLoadPresetBrowser;
class ZarnPropertiesBase;

// The preset browser: a panel over the whole editor panel with the current preset's name and its
// actions, the metadata fields, the search field and favourites star, the bank and tag chips on the
// left, and the preset table with a bar of text buttons on the right. It has its own look and its
// own scale ("BrowserScale"), and reaches the processor only through IZarnLoadPresetBrowser.
class ZarnPresetBrowserComponent : public juce::Component,
                                   public juce::Button::Listener,
                                   public juce::ChangeListener,
                                   public juce::TextEditor::Listener,
                                   public juce::Timer
{
public:
    static constexpr float minimumScale = 0.41f;
    static constexpr float maximumScale = 1.5f;
    static constexpr float defaultScale = 0.68f;

    ZarnPresetBrowserComponent(juce::Component& parent, IZarnLoadPresetBrowser& loader,
                               ZarnPropertiesBase& properties, const juce::String& rootPath);
    ~ZarnPresetBrowserComponent() override;

    // The scale a stored "BrowserScale" text stands for: 10 or more (also the "99" of a value never
    // stored) means the default; the rest is clamped by setScaling.
    static float scaleFromSetting(const juce::String& text);
    // Clamps, applies and stores the browser scale.
    void setScaling(float scale);

    // What the panel's browser icon does: the first time, lays the browser out and starts the first
    // scan; every time, selects the current preset's row and shows the browser on top of the panel.
    void openInPanel();

    // Starts a rescan of the preset folder; without keepFilters the chips and the star are reset.
    // The folder is walked again (on the worker) when a folder changed, or always with walkAgain.
    void readAllPresets(bool keepFilters, bool walkAgain = false);
    // Hands the chips, the star and the search text to the table and selects the current preset.
    void filterChanged();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void buttonClicked(juce::Button* button) override;

    ZarnBrowserLookAndFeel browserLookAndFeel;
    int margin = 20;
    int bankFilterTop = 200;
    int tagFilterTop = 440;
    bool firstShowPending = false;
    IZarnLoadPresetBrowser& loader;
    juce::Component& parent;
    ZarnPropertiesBase& properties;
    std::unique_ptr<ZarnPresetListBox> listBox;
    std::unique_ptr<juce::TextEditor> searchEditor;
    std::unique_ptr<ZarnIconButtonComponent> favouritesOnlyButton;
    ZarnFileBrowserTextButtonComponent closeButton;
    ZarnFileBrowserTextButtonComponent openFolderButton;
    ZarnFileBrowserTextButtonComponent reloadButton;
    ZarnFileBrowserTextButtonComponent scaleUpButton;
    ZarnFileBrowserTextButtonComponent scaleDownButton;
    juce::String rootPath;
    juce::String fileExtension;
    std::unique_ptr<ZarnFilterView> bankFilterView;
    std::unique_ptr<ZarnFilterView> tagFilterView;
    std::unique_ptr<PresetInfoComponent> presetInfo;
    std::unique_ptr<juce::Drawable> searchIcon;
    std::unique_ptr<ZarnIconButtonComponent> duplicateButton;
    std::unique_ptr<ZarnIconButtonComponent> deleteButton;
    std::unique_ptr<ZarnIconButtonComponent> saveEditsButton;
    std::unique_ptr<juce::Component> dialog;
    juce::TextEditor presetNameEditor;
    juce::Font font;
    float browserScale = defaultScale;
    bool favouritesOnly = false;
    int leftPanelWidth = 0;
    bool keepFiltersOnReload = false;
    bool walkAgainOnReload = false;
    std::atomic<bool> readPending{false};

    // How "OPEN FOLDER..." shows the preset folder; unless replaced, the desktop's file manager started
    // without a shell (DesktopLauncher).
    std::function<void(const juce::File&)> openInDesktop;
    // How a rename or a delete moves a preset file; never replaces another file unless replaced.
    std::function<bool(const juce::File& from, const juce::File& to)> moveFile;

private:
    // The browser always covers the whole panel: it follows the panel's size, also while hidden.
    struct ParentSizeFollower : juce::ComponentListener
    {
        explicit ParentSizeFollower(ZarnPresetBrowserComponent& b) : browser(b) {}
        void componentMovedOrResized(juce::Component&, bool, bool wasResized) override
        {
            if (wasResized)
                browser.resized();
        }
        ZarnPresetBrowserComponent& browser;
    };
    ParentSizeFollower parentSizeFollower{*this};

    // Saves the metadata fields' edits to the selected presets, after a question where the edit
    // would drop what the field never held of a description.
    void saveEdits();
    void writeEdits(const PresetData& record);
    // Puts a question over the browser, in place of any other.
    void showDialog(std::unique_ptr<juce::Component> question);
    void askToDeleteSelected();
    void duplicateSelected();
    void openFolder();
    bool renameSelected(const PresetData& record);
    void retire(const juce::String& path);
    // Shows `message` over the browser with an OK button (a file action that did not happen), once
    // the message loop runs again.
    void tell(const juce::String& message);
    void favouritesNotStored();
    // After a file action on the rows: a scan that started before it would bring back the old rows.
    void rescanIfPending();
    void rebuildChips();
    void selectCurrentProgramRow();
    juce::Font captionFont() const;
    int headerHeight() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnPresetBrowserComponent)
};
