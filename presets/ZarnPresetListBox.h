#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/PresetCatalogue.h"
#include "processor/api/PresetData.h"

#include <functional>
#include <memory>

// The preset browser's table: four columns (favourite star, name, tags, sound bank) over the rows of
// the catalogue that the filters let through. It holds the catalogue and its scan, sorts by a
// column, stores a star at once, and tells the browser about selection changes and double clicks
// through its change broadcaster.
class ZarnPresetListBox : public juce::Component,
                          public juce::TableListBoxModel,
                          public juce::ChangeBroadcaster,
                          public juce::AsyncUpdater
{
public:
    ZarnPresetListBox(const juce::String& rootPath, float scale);
    ~ZarnPresetListBox() override;

    // Metadata of a preset document's root, as the state reader reads it.
    static void loadXmlData(juce::XmlElement* root, PresetData& data);
    // Re-reads the row's metadata from its file.
    static void loadXmlData(PresetData& row);
    juce::String getRelativePresetPath(const juce::File& file) const;

    // Starts reading `files` on the worker thread. The rows of the last read stay shown and usable
    // until the new rows are taken over.
    void loadList(const juce::Array<juce::File>& files);
    // The same for every preset file of the folder: the worker takes the listing that stepping and
    // the menu share, and walks the folder itself when a folder changed or `walkAgain` asks for it.
    void loadFolder(const juce::String& wildcard, bool walkAgain);
    // Rewrites "favorite.txt" from the catalogue, unless no scan was taken over yet. False when the
    // file could not be written (it then holds what it held before).
    bool saveRelativeFavoritePresetPaths();
    // The browser's own file actions change their one row instead of a rescan: a new preset file
    // joins the catalogue in listing order (and the shown rows when the filters let it through
    // after the next searchFor), a retired one leaves both.
    void addRow(const juce::File& file);
    void removeRow(const juce::String& path);
    // A preset's favourite key changed (rename, new bank or tags): the key read from the file under
    // the old name is not kept for a missing preset.
    void favouriteKeyChanged(const juce::String& oldKey, const juce::String& newKey);
    // The rows that the filters and `text` let through, in catalogue order; clears the selection.
    void searchFor(const juce::String& text);
    void getBanks(juce::StringArray& keys, juce::StringArray& names) const;
    // Rows, header and columns for the current scale.
    void scaleTable();

    // The row of the table's last selected row while it is selected, else an empty record.
    PresetData getSelectedRecord() const;
    // Selects the first shown row with exactly this path alone (scrolled into view); nothing
    // happens when it is already the only selected row or no row has the path.
    void selectRowOfPath(const juce::String& path);
    // A scan was started and its rows were not taken over yet.
    bool isScanPending() const { return scanner.isPending(); }

    void resized() override;
    void sortOrderChanged(int columnId, bool forwards) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void cellDoubleClicked(int row, int columnId, const juce::MouseEvent& e) override;
    void handleAsyncUpdate() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    int getNumRows() override;
    // A click on a star toggles it; a star that "favorite.txt" could not store goes back, and
    // onFavouritesNotStored is called.
    void cellClicked(int row, int columnId, const juce::MouseEvent& e) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;

    juce::Array<PresetData> catalogue;
    juce::Array<PresetData> shownRows;
    juce::TableListBox table;
    juce::StringArray bankFilter;
    juce::StringArray tagFilter;
    juce::Font cellFont;
    bool doubleClicked = false;
    float scale = 0.68f;
    std::unique_ptr<juce::Drawable> favouriteStar;
    std::unique_ptr<juce::Drawable> plainStar;
    juce::String rootPath;
    juce::String favouritesFileName;
    bool scanFinished = false;
    bool favouritesOnly = false;
    std::function<void()> onFavouritesNotStored;

private:
    PresetCatalogueScanner scanner;
    // Favourite keys of the file as the last scan read it; kept when their presets are missing.
    juce::StringArray keysLastRead;
    bool catalogueTaken = false;
    // Stars were stored while a scan ran: its rows carry the stars of the file as it started.
    bool favouritesWrittenDuringScan = false;
    int nextRowIndex = 0;
    bool selectionMessagesMuted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnPresetListBox)
};
