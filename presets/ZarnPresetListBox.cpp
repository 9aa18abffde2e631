/*
 * Implements the preset table on top of a catalogue that a worker thread fills. loadList and
 * loadFolder re-read the favourite keys and start the scanner, whose callback only triggers an
 * async update. handleAsyncUpdate then takes the finished rows on the message thread and replaces
 * both catalogue and shownRows. searchFor derives shownRows from catalogue through the filters,
 * while addRow and removeRow patch single rows in between. Rows are matched across the two arrays
 * by their index, not their row number, so sorting, stars and selection keep pointing at the same
 * presets.
 */
#include "presets/ZarnPresetListBox.h"

#include "presets/PresetMetadata.h"
#include "presets/PresetFolderLister.h"

#include "BinaryData.h"

#include <set>

namespace
{
// Loads the embedded star SVG and turns its black into the given colour; a null result is
// tolerated because paintCell then simply draws no star.
std::unique_ptr<juce::Drawable> starIn(juce::Colour colour)
{
    auto star = juce::Drawable::createFromImageData(BinaryData::star_filled_24dp_svg,
                                                    BinaryData::star_filled_24dp_svgSize);
    if (star != nullptr)
        star->replaceColour(juce::Colours::black, colour);
    return star;
}
} // namespace

// The scanner's callback only triggers an async update, so finished rows are always taken over on
// the message thread, never on the worker.
ZarnPresetListBox::ZarnPresetListBox(const juce::String& root, float tableScale)
    : scale(tableScale), favouriteStar(starIn(juce::Colour(0xff0ba9e3))),
      plainStar(starIn(juce::Colour(0xff565656))), rootPath(root),
      favouritesFileName(PresetFavourites::fileName), scanner([this] { triggerAsyncUpdate(); })
{
    // The point height follows the scale; at the default 0.68 it is 19 × 0.68 = 12.92.
    cellFont = juce::Font(14.0f, juce::Font::plain).withPointHeight(19.0f * scale);
    table.setModel(this);
    table.setOutlineThickness(0);
    table.setMultipleSelectionEnabled(true);
    // Neither scroll bar is drawn, but both directions can still be scrolled by wheel or drag.
    table.getViewport()->setScrollBarsShown(false, false, true, true);
    scaleTable();
    addAndMakeVisible(table);
}

ZarnPresetListBox::~ZarnPresetListBox()
{
    // The worker goes first: it must not publish into a list box that is going away.
    scanner.stop();
    // An update triggered just before the stop would otherwise run handleAsyncUpdate on a
    // destroyed object; clearing the model stops the table from calling back while members are
    // destroyed.
    cancelPendingUpdate();
    table.setModel(nullptr);
}

void ZarnPresetListBox::loadXmlData(juce::XmlElement* root, PresetData& data)
{
    PresetMetadata::loadXmlData(root, data);
}

void ZarnPresetListBox::loadXmlData(PresetData& row)
{
    PresetCatalogue::loadXmlData(row);
}

juce::String ZarnPresetListBox::getRelativePresetPath(const juce::File& file) const
{
    return PresetCatalogue::getRelativePresetPath(juce::File(rootPath), file);
}

void ZarnPresetListBox::loadList(const juce::Array<juce::File>& files)
{
    bankFilter.clearQuick();
    tagFilter.clearQuick();

    // The favourite keys are read before the scan starts and handed to it, so its rows carry the
    // stars of the file as it is now.
    keysLastRead = PresetFavourites::readKeys(PresetFavourites::fileIn(rootPath));
    favouritesWrittenDuringScan = false;
    scanner.start(juce::File(rootPath), files, keysLastRead);
}

void ZarnPresetListBox::loadFolder(const juce::String& wildcard, bool walkAgain)
{
    bankFilter.clearQuick();
    tagFilter.clearQuick();

    keysLastRead = PresetFavourites::readKeys(PresetFavourites::fileIn(rootPath));
    favouritesWrittenDuringScan = false;
    scanner.start(juce::File(rootPath), wildcard, keysLastRead, walkAgain);
}

void ZarnPresetListBox::handleAsyncUpdate()
{
    juce::Array<PresetData> rows;
    // False when no finished result is waiting, for example after a stale update; the current rows
    // then stay.
    if (!scanner.takeFinished(rows))
        return;
    if (favouritesWrittenDuringScan)
    {
        // The stars as they are now, not as the file held them when the scan began.
        keysLastRead = PresetFavourites::readKeys(PresetFavourites::fileIn(rootPath));
        const PresetFavourites::KeySet favourites(keysLastRead);
        for (auto& row : rows)
            row.favourite = favourites.contains(PresetFavourites::storedKey(row.getUniqueString()));
        favouritesWrittenDuringScan = false;
    }
    // Row numbers are about to mean different presets, so any old selection must go before the
    // rows change.
    if (table.getNumSelectedRows() > 0)
        table.deselectAllRows();
    catalogue = rows;
    shownRows = std::move(rows);
    // Rows added later by addRow continue the index numbering after the scanned rows.
    nextRowIndex = catalogue.size();
    catalogueTaken = true;
    scanFinished = true;
}

bool ZarnPresetListBox::saveRelativeFavoritePresetPaths()
{
    // An empty catalogue before the first scan was taken over would wipe every star. While a later
    // scan runs, the catalogue is still the whole last one.
    if (!catalogueTaken)
        return true;
    // Assigned rather than accumulated: a write while a scan runs marks its rows as stale, and a
    // write without a scan clears the mark.
    favouritesWrittenDuringScan = scanner.isPending();
    return PresetFavourites::write(PresetFavourites::fileIn(rootPath),
                                   PresetFavourites::composeText(catalogue, keysLastRead));
}

void ZarnPresetListBox::addRow(const juce::File& file)
{
    // The new row takes its star from the keys last read. The loop stops at the first entry that
    // sorts after the file, so equal paths stay ahead of it. For example, with A and C present,
    // adding B stops at C and inserts at position 1.
    auto row = PresetCatalogue::makeRow(nextRowIndex++, juce::File(rootPath), file,
                                        PresetFavourites::KeySet(keysLastRead));
    int at = 0;
    while (at < catalogue.size() &&
           PresetFolderLister::compareNaturalPaths(juce::File(catalogue.getReference(at).path), file) <= 0)
        ++at;
    catalogue.insert(at, row);
}

void ZarnPresetListBox::removeRow(const juce::String& path)
{
    // Walking backwards lets remove(i) drop every match in both arrays without skipping the entry
    // that moves into slot i.
    for (auto* rows : {&catalogue, &shownRows})
        for (int i = rows->size(); --i >= 0;)
            if (rows->getReference(i).path == path)
                rows->remove(i);
    table.updateContent();
    repaint();
}

void ZarnPresetListBox::favouriteKeyChanged(const juce::String& oldKey, const juce::String& newKey)
{
    const auto oldStored = PresetFavourites::storedKey(oldKey);
    // The comparison ignores case, and every matching stored key is renamed; only keysLastRead
    // changes, not the rows' own stars.
    for (auto& key : keysLastRead)
        if (key.equalsIgnoreCase(oldStored))
            key = PresetFavourites::storedKey(newKey);
}

void ZarnPresetListBox::searchFor(const juce::String& text)
{
    if (table.getNumSelectedRows() > 0)
        table.deselectAllRows();

    PresetCatalogue::Filter filter;
    filter.favouritesOnly = favouritesOnly;
    filter.bankFilter = bankFilter;
    filter.tagFilter = tagFilter;
    filter.text = text;
    shownRows = PresetCatalogue::search(catalogue, filter);

    table.updateContent();
    repaint();
}

void ZarnPresetListBox::getBanks(juce::StringArray& keys, juce::StringArray& names) const
{
    for (const auto& bank : PresetCatalogue::getBanks(catalogue))
    {
        keys.add(bank.bankKey);
        names.add(bank.bankDisplayName);
    }
}

void ZarnPresetListBox::scaleTable()
{
    // The row height never drops below 1; at a scale of 0.68 it is (int)21.76 = 21.
    table.setRowHeight(juce::jmax(1, (int)(32.0f * scale)));
    table.updateContent();

    auto& header = table.getHeader();
    header.removeAllColumns();
    const auto scaled = [this](float size) { return (int)(size * scale); };
    // Each column gets its initial, minimum and maximum width, all scaled; resized then sets the
    // actual widths.
    header.addColumn(" ", PresetCatalogue::favouriteColumn, scaled(40), scaled(40), scaled(70));
    header.addColumn("NAME", PresetCatalogue::nameColumn, scaled(400), scaled(100), scaled(1000));
    header.addColumn("TAGS", PresetCatalogue::tagsColumn, scaled(120), scaled(120), scaled(500));
    header.addColumn("SOUNDBANK", PresetCatalogue::soundbankColumn, scaled(200), scaled(50), scaled(800));

    table.getViewport()->setScrollBarThickness(scaled(20));
    table.setHeaderHeight(scaled(50));
    resized();
}

void ZarnPresetListBox::resized()
{
    table.setBounds(getLocalBounds());
    const int c1 = (int)(40.0f * scale);
    // The width is at least 600 × scale. At 0.68 with a 300 px table, w = 408 and c1 = 27, which
    // gives name 177, tags 102 and soundbank 204. The columns total 1.25 × w, wider than the
    // table, before the header's minimum and maximum limits apply.
    const int w = (int)juce::jmax(600.0f * scale, (float)getWidth());
    auto& header = table.getHeader();
    header.setColumnWidth(PresetCatalogue::favouriteColumn, c1);
    header.setColumnWidth(PresetCatalogue::nameColumn, w / 2 - c1);
    header.setColumnWidth(PresetCatalogue::tagsColumn, w / 4);
    header.setColumnWidth(PresetCatalogue::soundbankColumn, w / 2);
}

PresetData ZarnPresetListBox::getSelectedRecord() const
{
    // When nothing is selected this is -1, so an empty record is returned.
    const int row = table.getLastRowSelected();
    if (row < 0 || row >= shownRows.size())
        return {};
    return shownRows[row];
}

void ZarnPresetListBox::selectRowOfPath(const juce::String& path)
{
    if (path.isEmpty())
        return;
    // Only the first row with this path is selected, deselecting all others and scrolling it into
    // view.
    for (int row = 0; row < shownRows.size(); ++row)
        if (shownRows.getReference(row).path == path)
        {
            table.selectRow(row, false, true);
            return;
        }
}

void ZarnPresetListBox::sortOrderChanged(int columnId, bool forwards)
{
    // The selection follows its presets to their new rows, so the highlight, the fields and the
    // actions keep meaning the same presets.
    std::set<int> selectedIndexes;
    // The selection is recorded by row index, because row numbers change with the sort.
    const auto selection = table.getSelectedRows();
    for (int i = 0; i < selection.size(); ++i)
        if (juce::isPositiveAndBelow(selection[i], shownRows.size()))
            selectedIndexes.insert(shownRows.getReference(selection[i]).index);
    const int lastRow = table.getLastRowSelected();
    const int lastIndex =
        juce::isPositiveAndBelow(lastRow, shownRows.size()) ? shownRows.getReference(lastRow).index : -1;

    PresetCatalogue::sortRows(shownRows, columnId, forwards);
    table.updateContent();

    juce::SparseSet<int> rows;
    int newLastRow = -1;
    // The last-selected row is left out of the range so that the final selectRow can add it again
    // and make it the last selected one.
    for (int row = 0; row < shownRows.size(); ++row)
    {
        const int index = shownRows.getReference(row).index;
        if (index == lastIndex)
            newLastRow = row;
        else if (selectedIndexes.count(index) != 0)
            rows.addRange({row, row + 1});
    }

    // The browser is not told about a selection that still holds the same presets; the mute ends
    // with this scope.
    const juce::ScopedValueSetter<bool> quiet(selectionMessagesMuted, true);
    table.setSelectedRows(rows, juce::dontSendNotification);
    if (newLastRow >= 0)
        table.selectRow(newLastRow, true, false);
    table.repaint();
}

void ZarnPresetListBox::selectedRowsChanged(int)
{
    if (!selectionMessagesMuted)
        sendChangeMessage();
}

void ZarnPresetListBox::cellDoubleClicked(int, int, const juce::MouseEvent&)
{
    // The flag is set before the broadcast so that listeners can tell a double click from a
    // selection change.
    doubleClicked = true;
    sendChangeMessage();
}

void ZarnPresetListBox::paintRowBackground(juce::Graphics& g, int row, int, int, bool selected)
{
    g.fillAll(selected ? juce::Colour(0xff3b3f40)
                       : (row % 2 != 0 ? juce::Colour(0xff1a1a1a) : juce::Colour(0xff1f1f1f)));
}

int ZarnPresetListBox::getNumRows()
{
    return shownRows.size();
}

void ZarnPresetListBox::cellClicked(int row, int columnId, const juce::MouseEvent&)
{
    // Only a click on the star column of an existing row does anything.
    if (columnId != PresetCatalogue::favouriteColumn || !juce::isPositiveAndBelow(row, shownRows.size()))
        return;
    // The lambda captures the row's index rather than its row number, so the same preset is
    // updated in both arrays; each array stops at its first match.
    const auto setStar = [this, index = shownRows.getReference(row).index](bool favourite)
    {
        for (auto* rows : {&shownRows, &catalogue})
            for (auto& entry : *rows)
                if (entry.index == index)
                {
                    entry.favourite = favourite;
                    break;
                }
    };
    const bool wasFavourite = shownRows.getReference(row).favourite;
    setStar(!wasFavourite);
    // The whole catalogue is written, not just this row.
    const bool stored = saveRelativeFavoritePresetPaths();
    // A star shows only what the file holds.
    if (!stored)
        setStar(wasFavourite);
    repaint();
    if (!stored && onFavouritesNotStored)
        onFavouritesNotStored();
}

void ZarnPresetListBox::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    g.setColour(findColour(juce::Label::textColourId));
    g.setFont(cellFont);
    // A row that is out of range paints as an empty record instead of reading past the array.
    const auto data =
        juce::isPositiveAndBelow(row, shownRows.size()) ? shownRows.getReference(row) : PresetData();

    if (columnId == PresetCatalogue::favouriteColumn)
    {
        auto* star = data.favourite ? favouriteStar.get() : plainStar.get();
        if (star != nullptr)
            star->drawWithin(g, juce::Rectangle<float>(5.0f, 0.0f, (float)width - 4.0f, (float)height),
                             juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid,
                             data.favourite ? 1.0f : 0.8f);
        return;
    }

    juce::String text;
    if (columnId == PresetCatalogue::nameColumn)
        text = data.name;
    else if (columnId == PresetCatalogue::tagsColumn)
        text = data.tags.joinIntoString(" ");
    else if (columnId == PresetCatalogue::soundbankColumn)
        text = data.bankDisplayName;
    // The text starts 20 px into the cell and is shortened with an ellipsis when it does not fit.
    g.drawText(text, juce::Rectangle<int>(20, 0, width - 4, height), juce::Justification::centredLeft, true);
}
