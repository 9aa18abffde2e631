/*
 * The preset browser panel. The constructor builds the text buttons, search field, favourites
 * toggle, preset table, filter chips, name field and action icons, then applies the stored scale.
 * The first `openInPanel()` lays the panel out and starts the first scan through `readAllPresets`.
 * A 200 ms timer waits for the table's `scanFinished`, then rebuilds the chips or reapplies the
 * filters. Selection changes from the table, and toggles from the chips, arrive through
 * `changeListenerCallback`. Button presses dispatch through `buttonClicked`, and `setScaling`
 * resizes every child and stores the scale.
 */
#include "presets/ZarnPresetBrowserComponent.h"

#include "presets/PresetFileActions.h"
#include "processor/api/IZarnLoadPresetBrowser.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnPropertiesBase.h"

#include "BinaryData.h"

namespace
{
// Turns embedded SVG bytes into text for the icon button.
juce::String svgText(const char* data, int size)
{
    return juce::String::createStringFromData(data, size);
}

std::unique_ptr<ZarnIconButtonComponent> iconButton(const char* data, int size, juce::Colour icon,
                                                    juce::Colour over, bool momentary)
{
    return std::make_unique<ZarnIconButtonComponent>(svgText(data, size), icon, over, momentary);
}

const juce::Colour actionIconColour(0xffaaaaaa);
const juce::Colour actionIconOverColour(0xff888888);
} // namespace

// `moveFile` defaults to a move that does not replace an existing file; the rename and delete
// actions go through it.
ZarnPresetBrowserComponent::ZarnPresetBrowserComponent(juce::Component& panel,
                                                       IZarnLoadPresetBrowser& presetLoader,
                                                       ZarnPropertiesBase& settings, const juce::String& root)
    : loader(presetLoader), parent(panel), properties(settings), rootPath(root),
      fileExtension(presetFileNameExtension), font(juce::Font(14.0f, juce::Font::plain)),
      moveFile(PresetFileActions::moveWithoutReplacing)
{
    // The look is cleared again at the end of the destructor, before this component's own
    // teardown.
    setLookAndFeel(&browserLookAndFeel);
    setOpaque(true);

    const std::pair<ZarnFileBrowserTextButtonComponent*, const char*> textButtons[] = {
        {&scaleUpButton, "+"},
        {&scaleDownButton, "-"},
        {&closeButton, "CLOSE"},
        {&openFolderButton, "OPEN FOLDER..."},
        {&reloadButton, "RELOAD"}};
    // Each of these toggles on a click, and `flashOnClick` forces the state back on in `clicked()`
    // before the handlers run. So every handler that checks `getToggleState()` sees on exactly
    // once per click.
    for (const auto& [button, caption] : textButtons)
    {
        button->caption = caption;
        button->flashOnClick = true;
        button->scale = browserScale;
        button->setClickingTogglesState(true);
        button->setWantsKeyboardFocus(false);
        button->setToggleState(false, juce::dontSendNotification);
        addAndMakeVisible(button);
    }
    // Each step multiplies the scale: 1.0 becomes 1.05 on "+" and 0.95 on "-", then `setScaling`
    // clamps the result.
    scaleUpButton.onClick = [this]
    {
        if (scaleUpButton.getToggleState())
            setScaling(browserScale * 1.05f);
    };
    scaleDownButton.onClick = [this]
    {
        if (scaleDownButton.getToggleState())
            setScaling(browserScale * 0.95f);
    };
    // The scale buttons act through `onClick`; these three go through `buttonClicked`.
    for (auto* button : {&closeButton, &openFolderButton, &reloadButton})
        button->addListener(this);

    searchEditor = std::make_unique<juce::TextEditor>();
    searchEditor->addListener(this);
    searchEditor->setTextToShowWhenEmpty("Search...", juce::Colour(0x80aaaaaa));
    searchEditor->setFont(font);
    searchEditor->setJustification(juce::Justification::centredLeft);
    searchEditor->setBorder({0, 0, 0, 0});
    addAndMakeVisible(*searchEditor);

    // The last argument is `false` here, unlike the action icons, which pass `true`.
    favouritesOnlyButton = iconButton(BinaryData::star_filled_24dp_svg, BinaryData::star_filled_24dp_svgSize,
                                      juce::Colour(0xff0ba9e3), juce::Colour(0xff3d3d3d), false);
    favouritesOnlyButton->addListener(this);
    addAndMakeVisible(*favouritesOnlyButton);

    listBox = std::make_unique<ZarnPresetListBox>(rootPath, browserScale);
    addAndMakeVisible(*listBox);
    listBox->addChangeListener(this);
    listBox->onFavouritesNotStored = [this] { favouritesNotStored(); };
    // The first scan waits for the first `openInPanel()`.
    firstShowPending = true;

    searchIcon =
        juce::Drawable::createFromImageData(BinaryData::search24px_svg, BinaryData::search24px_svgSize);
    if (searchIcon != nullptr)
    {
        // The icon's black is recoloured to the look's text colour.
        searchIcon->replaceColour(juce::Colours::black,
                                  browserLookAndFeel.findColour(juce::Label::textColourId));
        addAndMakeVisible(*searchIcon);
    }

    // This browser is every chip's change listener; `changeListenerCallback` treats any source
    // other than the table as a filter change.
    bankFilterView = std::make_unique<ZarnFilterView>(*this, browserScale);
    tagFilterView = std::make_unique<ZarnFilterView>(*this, browserScale);
    addAndMakeVisible(*bankFilterView);
    addAndMakeVisible(*tagFilterView);

    presetNameEditor.setFont(captionFont());
    presetNameEditor.setJustification(juce::Justification::centred);
    presetNameEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00121212));
    presetNameEditor.setColour(juce::TextEditor::outlineColourId, juce::Colour(0x00121212));
    presetNameEditor.setBorder({0, 0, 0, 0});
    presetNameEditor.addListener(this);
    addAndMakeVisible(presetNameEditor);

    duplicateButton = iconButton(BinaryData::file_copy_24dp__svg, BinaryData::file_copy_24dp__svgSize,
                                 actionIconColour, actionIconOverColour, true);
    deleteButton = iconButton(BinaryData::delete_24dp__svg, BinaryData::delete_24dp__svgSize,
                              actionIconColour, actionIconOverColour, true);
    saveEditsButton = iconButton(BinaryData::save24px_svg, BinaryData::save24px_svgSize, actionIconColour,
                                 actionIconOverColour, true);
    for (auto* button : {duplicateButton.get(), deleteButton.get(), saveEditsButton.get()})
    {
        button->addListener(this);
        // Hidden until a row with a file is selected; `changeListenerCallback` shows them.
        addChildComponent(button);
    }
    // Half alpha means no edit is pending; editing the name field raises it to full.
    saveEditsButton->setAlpha(0.5f);

    presetInfo = std::make_unique<PresetInfoComponent>(*listBox, font, browserScale, *saveEditsButton, *this);
    addAndMakeVisible(*presetInfo);

    // "99" is the fallback when no scale is stored; `scaleFromSetting` maps it to `defaultScale`.
    setScaling(scaleFromSetting(properties.getProperty(browserScaleProperty, "99")));
    parent.addComponentListener(&parentSizeFollower);
    // Polls every 200 ms for a finished scan.
    startTimer(200);
}

ZarnPresetBrowserComponent::~ZarnPresetBrowserComponent()
{
    // The timer, the parent listener and the table's listeners go first, so no callback reaches a
    // half-destroyed browser.
    stopTimer();
    parent.removeComponentListener(&parentSizeFollower);
    listBox->removeAllChangeListeners();
    // The fields and chips go before the table they read; the table stops its scan first. The
    // metadata fields let go of the save button's click handler, so they go before the button.
    dialog.reset();
    presetInfo.reset();
    saveEditsButton.reset();
    deleteButton.reset();
    duplicateButton.reset();
    searchIcon.reset();
    tagFilterView.reset();
    bankFilterView.reset();
    favouritesOnlyButton.reset();
    searchEditor.reset();
    listBox.reset();
    setLookAndFeel(nullptr);
}

float ZarnPresetBrowserComponent::scaleFromSetting(const juce::String& text)
{
    const float value = text.getFloatValue();
    // "0.8" gives 0.8, while "99" or anything at 10 or above gives `defaultScale`. Text that is
    // not a number reads as 0, which `setScaling` raises to the minimum.
    return value >= 10.0f ? defaultScale : value;
}

void ZarnPresetBrowserComponent::setScaling(float scale)
{
    // Not greater than the minimum, or not a number at all, gives the minimum.
    browserScale = !(scale > minimumScale) ? minimumScale : juce::jmin(scale, maximumScale);

    font = font.withPointHeight(19.0f * browserScale);
    searchEditor->setFont(font);

    for (auto* button : {&closeButton, &openFolderButton, &reloadButton, &scaleUpButton, &scaleDownButton})
    {
        button->scale = browserScale;
        button->repaint();
    }

    listBox->scale = browserScale;
    // The table's cell font follows the same 19 x scale point rule as the browser's font.
    listBox->cellFont = listBox->cellFont.withPointHeight(19.0f * browserScale);
    listBox->scaleTable();

    presetInfo->setScaling(browserScale);
    bankFilterView->setScaling(browserScale);
    tagFilterView->setScaling(browserScale);

    // Stored as text; the constructor reads it back through `scaleFromSetting`.
    properties.setProperty(browserScaleProperty, juce::String(browserScale));
    // `resized()` may only resize the panel to its parent, and that new size lays it out.
    resized();
    repaint();
}

int ZarnPresetBrowserComponent::headerHeight() const
{
    return listBox->table.getHeaderHeight();
}

juce::Font ZarnPresetBrowserComponent::captionFont() const
{
    // Captions are 60% of the table header's height, so they scale with `scaleTable()`.
    return font.withHeight(0.6f * (float)headerHeight());
}

void ZarnPresetBrowserComponent::resized()
{
    const float s = browserScale;
    const int hh = headerHeight();
    margin = (int)(20.0f * s);
    const int m = margin;
    const int u = (int)(40.0f * s);

    // Always the panel's size; a change lays the browser out again from the start.
    if (getX() != 0 || getY() != 0 || getWidth() != parent.getWidth() || getHeight() != parent.getHeight())
    {
        // With a new size, `setBounds` calls `resized()` again, which passes this check and lays
        // out.
        setBounds(0, 0, parent.getWidth(), parent.getHeight());
        return;
    }
    const int W = getWidth();
    const int H = getHeight();

    // The left panel takes about 45% of the width, but never less than 360 x scale. For example, W
    // 1100, scale 1 and margin 20 give 10 + 500 + 20 = 530.
    leftPanelWidth = (int)juce::jmax(10.0f * s + 0.45454544f * (float)W + (float)m, 360.0f * s);
    const int L = leftPanelWidth;

    // The height of 10 is a placeholder: the real height, 20 x scale below the description field,
    // is read once these bounds are set.
    presetInfo->setBounds(m, hh + m / 2, L - 2 * m, 10);
    presetInfo->setSize(presetInfo->getWidth(),
                        (int)(20.0f * s + (float)presetInfo->descriptionEditor.getBottom()));

    const int searchX = (int)(64.0f * s);
    searchEditor->setBounds(searchX, presetInfo->getBottom() + m / 2,
                            (int)((float)L - 74.0f * s - (float)searchX), (int)(36.0f * s));

    bankFilterTop = (int)((float)m + 40.0f * s + (float)searchEditor->getBottom());
    // The soundbank and tag views split the space below the search row. For example, H 800 and a
    // top of 300 give halves of 250, and the tags start at 550.
    const int half = (H - bankFilterTop) / 2;
    tagFilterTop = bankFilterTop + half;
    bankFilterView->setBounds(m, bankFilterTop, L - m, half - 2 * m);
    tagFilterView->setBounds(m, tagFilterTop, L - m, (int)((float)(H - tagFilterTop) - 8.0f * s));

    // The table fills the right side above the bottom bar, which is `u` high.
    listBox->setBounds(L, 0, W - L, H - u);

    const int smallWidth = (int)(40.0f * s);
    scaleDownButton.setBounds(L, H - u - 1, smallWidth, u);
    scaleUpButton.setBounds(scaleDownButton.getRight() + 1, H - u - 1, smallWidth, u);
    // The three text buttons share what the two scale buttons leave, with the 2 pixels subtracted
    // for gaps. For example, W 1100, L 530 and small buttons 40 wide give (1100 - 80 - 530 - 2) /
    // 3 = 162 each.
    const int B = (W - 2 * smallWidth - L - 2) / 3;
    reloadButton.setBounds(scaleUpButton.getRight() + 1, H - u - 1, B, u);
    openFolderButton.setBounds(reloadButton.getX() + B + 1, H - u - 1, B, u);
    closeButton.setBounds(openFolderButton.getX() + B + 1, H - u - 1, B, u);

    const int starSide = (int)(34.0f * s);
    favouritesOnlyButton->setBounds(searchEditor->getRight() + m, searchEditor->getY(), starSide, starSide);

    if (searchIcon != nullptr)
    {
        searchIcon->setBounds(6, 0, 12, 12);
        // The fit is skipped when the target size would not be positive.
        if (38.0f * s > 0.0f)
            searchIcon->setTransformToFit(
                juce::Rectangle<float>(12.0f, (float)searchEditor->getY(), 38.0f * s, 38.0f * s),
                juce::RectanglePlacement::centred);
    }

    const auto round = [](float v) { return juce::roundToInt(v); };
    saveEditsButton->setBounds(round((float)L - 96.0f * s), round(10.0f * s), round(30.0f * s),
                               round(30.0f * s));
    const int duplicateSide = round(juce::jmax(30.0f * s - 4.0f, 0.0f));
    duplicateButton->setBounds(
        round((float)L - 96.0f * s + (float)saveEditsButton->getWidth() + 6.0f * s + 2.0f),
        round(10.0f * s + 2.0f), duplicateSide, duplicateSide);
    // The delete icon is 2 pixels larger on each side than the duplicate icon, and shifted right
    // by that icon's width plus 6 x scale.
    deleteButton->setBounds(duplicateButton->getBounds().expanded(2).translated(
        (int)((float)duplicateButton->getWidth() + 6.0f * s), 0));

    presetNameEditor.applyFontToAllText(captionFont());
    presetNameEditor.setJustification(juce::Justification::centredLeft);
    // The name field spans the header row above the left panel.
    presetNameEditor.setBounds((int)(18.0f * s), 0, L, (int)((float)hh - 2.0f * s));

    // The results are discarded: these calls re-flow the chips at the widths their views just
    // received.
    bankFilterView->list->getFilterStrings();
    tagFilterView->list->getFilterStrings();
}

void ZarnPresetBrowserComponent::paint(juce::Graphics& g)
{
    const float s = browserScale;
    const int hh = headerHeight();
    const int L = leftPanelWidth;
    const int m = margin;

    g.fillAll(juce::Colour(0xff181818));
    g.setColour(juce::Colour(0xff202020));
    // Slightly lighter bands behind the metadata fields and the search row.
    g.fillRect(0, hh, L, presetInfo->getHeight());
    g.fillRect(0, searchEditor->getY() - (int)(0.5f * (float)m), L, m + searchEditor->getHeight());

    g.setColour(browserLookAndFeel.findColour(juce::Label::textColourId));
    g.setFont(captionFont());
    // Each caption sits in a strip 30 x scale high, ending 2 x scale above its filter view's top.
    const auto caption = [&](const char* text, int top)
    {
        g.drawText(text,
                   juce::Rectangle<float>((float)m, (float)(int)((float)top - 32.0f * s), (float)getWidth(),
                                          (float)(int)(30.0f * s)),
                   juce::Justification::centredLeft, true);
    };
    caption("SOUNDBANKS:", bankFilterTop);
    caption("TAGS:", tagFilterTop);
}

void ZarnPresetBrowserComponent::openInPanel()
{
    if (firstShowPending)
    {
        // The layout runs before the first scan so that the chips and table have their sizes.
        resized();
        readAllPresets(false);
        firstShowPending = false;
    }
    // Nothing is selected until the table has rows; after the first scan, `timerCallback` selects
    // the current preset instead.
    if (listBox->getNumRows() > 0)
        selectCurrentProgramRow();
    setAlwaysOnTop(true);
    setVisible(true);
    // Attaches to the panel only when not already its child; closing takes the browser off again.
    if (getParentComponent() != &parent)
        parent.addAndMakeVisible(this);
}

void ZarnPresetBrowserComponent::readAllPresets(bool keepFilters, bool walkAgain)
{
    // Marks a read in progress; `timerCallback` clears it once the scan's rows are taken over.
    readPending.exchange(true);
    // Remembered for `timerCallback` and for `rescanIfPending`, which repeats the last kind of
    // read.
    keepFiltersOnReload = keepFilters;
    walkAgainOnReload = walkAgain;

    presetInfo->clearData();
    // A full reload clears the favourites-only toggle and all chips, so no old selection survives
    // it.
    if (!keepFilters)
    {
        listBox->favouritesOnly = false;
        favouritesOnly = false;
        favouritesOnlyButton->setToggleState(false, juce::dontSendNotification);
        bankFilterView->list->initializeAllComponents({}, {});
        tagFilterView->list->initializeAllComponents({}, {});
    }
    // The listing stepping and the menu share, walked again on the worker when a folder changed: the
    // walk stops at the next folder entry when the editor closes.
    listBox->loadFolder("*." + fileExtension, walkAgain);
}

void ZarnPresetBrowserComponent::rebuildChips()
{
    juce::StringArray bankKeys, bankNames;
    listBox->getBanks(bankKeys, bankNames);
    bankFilterView->list->initializeAllComponents(bankKeys, bankNames);
    const auto tags = PresetCatalogue::getTags(listBox->catalogue);
    tagFilterView->list->initializeAllComponents(tags, tags);
}

void ZarnPresetBrowserComponent::selectCurrentProgramRow()
{
    listBox->selectRowOfPath(loader.getProgramFullPath());
}

void ZarnPresetBrowserComponent::timerCallback()
{
    // While hidden a finished scan waits; the pending mark stays until its rows are taken over, so
    // nothing acts on (or writes favourites from) the empty catalogue of a running scan.
    if (!isShowing() || !listBox->scanFinished)
        return;
    listBox->scanFinished = false;

    // A rescan that keeps the filters reapplies them to the new rows, leaving the chips and
    // selection rule untouched.
    if (keepFiltersOnReload)
    {
        filterChanged();
        listBox->table.updateContent();
        listBox->repaint();
        readPending.exchange(false);
        return;
    }

    // The chips are rebuilt from the new catalogue, and the row of the loaded preset is selected.
    rebuildChips();
    listBox->table.updateContent();
    listBox->repaint();
    selectCurrentProgramRow();
    readPending.exchange(false);
}

void ZarnPresetBrowserComponent::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // Any source other than the table is a chip.
    if (source != listBox.get())
    {
        filterChanged();
        return;
    }

    const auto record = listBox->getSelectedRecord();
    if (record.path.isNotEmpty())
    {
        // A row whose file has gone loads nothing, and the double-click close below is skipped as
        // well.
        if (!juce::File::isAbsolutePath(record.path) || !juce::File(record.path).existsAsFile())
            return;
        // Selecting the row of the preset already loaded does not load it again.
        if (record.path != loader.getProgramFullPath())
            loader.loadPreset(record.path);
        presetInfo->updateData();
        // The row's own name: the program's name can differ from its file's (a default preset
        // loaded under its stored name), and a save renames the file to what this field shows.
        presetNameEditor.setText(record.name, false);
        // The action icons appear with the first selected row that has a file, and stay visible
        // afterwards.
        for (auto* button : {saveEditsButton.get(), deleteButton.get(), duplicateButton.get()})
            button->setVisible(true);
    }

    if (listBox->doubleClicked)
    {
        // A double click loads the row above, then closes the browser.
        listBox->doubleClicked = false;
        parent.removeChildComponent(this);
    }
}

void ZarnPresetBrowserComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor == searchEditor.get())
        listBox->searchFor(searchEditor->getText());
    else if (&editor == &presetNameEditor && saveEditsButton->getAlpha() < 1.0f)
        saveEditsButton->setAlpha(1.0f);
}

void ZarnPresetBrowserComponent::filterChanged()
{
    // The filters are set first; `searchFor` then applies them together with the search text.
    listBox->favouritesOnly = favouritesOnly;
    listBox->bankFilter = bankFilterView->list->getFilterStrings();
    listBox->tagFilter = tagFilterView->list->getFilterStrings();
    listBox->searchFor(searchEditor->getText());
    selectCurrentProgramRow();
}

void ZarnPresetBrowserComponent::buttonClicked(juce::Button* button)
{
    // The toggle state is read once. For the flashing text and action buttons, on marks a real
    // click.
    const bool on = button->getToggleState();
    if (button == &closeButton)
    {
        // Closing only takes the browser off its panel; it stays alive for the next
        // `openInPanel()`.
        if (on)
            parent.removeChildComponent(this);
        return;
    }
    // A rescan running meanwhile blocks nothing: the rows of the last one stay shown and usable.

    if (button == &reloadButton)
    {
        if (on)
        {
            // Asked for by hand: walked again even where no folder's time tells of a change (file
            // systems whose times are coarse or not kept). Stepping keeps the last listing meanwhile.
            readAllPresets(false, true);
        }
    }
    else if (button == saveEditsButton.get())
    {
        if (on)
            saveEdits();
    }
    else if (button == deleteButton.get())
    {
        if (on)
            askToDeleteSelected();
    }
    else if (button == duplicateButton.get())
    {
        if (on)
            duplicateSelected();
    }
    else if (button == &openFolderButton)
    {
        if (on)
            openFolder();
    }
    else if (button == favouritesOnlyButton.get())
    {
        // Unlike the other buttons, the favourites toggle acts on both states: off shows every row
        // again.
        favouritesOnly = favouritesOnlyButton->getToggleState();
        filterChanged();
    }
}
