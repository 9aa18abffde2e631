// The preset browser on the desktop: opening and scanning, loading by click and double click,
// search, chips, favourites, sorting, and a pending scan that blocks no button.

#include "browser_fixture.h"

#include "support/ImageHarness.h"
#include "support/TestPaths.h"

// Six presets are spread over nested folders and the root. The browser is made but not opened, so
// each test can set the current preset before the first scan.
class BrowserBehaviour : public BrowserFixture
{
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        writePreset("Bass/Acid.quendel", attributes({{"tags", "Dark"}}));
        writePreset("Bass/Deep 2.quendel");
        writePreset("Bass/Deep 10.quendel");
        writePreset("Lead/Solo.quendel", attributes({{"author", "Ann"}, {"tags", "bright lead"}}));
        writePreset("Pads/Warm/Air.quendel");
        writePreset("Top.quendel");
        makeBrowser();
    }

    juce::String pathOf(const juce::String& relative)
    {
        return root.getChildFile(relative).getFullPathName();
    }

    // Each character goes in as its own key press, with a short pump after it, so the search
    // filter runs once per keystroke as it would for typing.
    void typeInto(juce::TextEditor& editor, const juce::String& text)
    {
        for (auto c : text)
        {
            editor.keyPressed(juce::KeyPress(0, juce::ModifierKeys(), c));
            pumpMessages(10);
        }
    }

    juce::Array<FilterComponent*> chipsOf(ZarnFilterView& view)
    {
        return juce::Array<FilterComponent*>(view.list->chips.begin(), view.list->chips.size());
    }
};

// The current preset is chosen before the first opening. Opening starts exactly one scan, selects
// that preset without reloading it, and fills the chips. Reopening later starts no new scan.
TEST_F(BrowserBehaviour, FirstOpeningScansOnceAndSelectsTheCurrentPreset)
{
    loader.path = pathOf("Bass/Deep 10.quendel");
    EXPECT_FALSE(browser->isShowing()) << "created hidden";
    EXPECT_EQ(browser->getParentComponent(), nullptr);

    open();
    EXPECT_TRUE(browser->isShowing());
    EXPECT_TRUE(browser->readPending.load()) << "the scan is pending";
    finishScan();
    EXPECT_FALSE(browser->readPending.load());
    // Natural order puts "Deep 2" before "Deep 10", unlike a plain string sort. Top, at the root,
    // comes last.
    EXPECT_EQ(shownNames(), juce::StringArray("Acid", "Deep 2", "Deep 10", "Solo", "Air", "Top"))
        << "natural path order";
    EXPECT_EQ(table().getSelectedRecord().name, "Deep 10");
    EXPECT_TRUE(loader.loads.isEmpty()) << "the current preset is not loaded again";
    EXPECT_TRUE(browser->saveEditsButton->isVisible());
    EXPECT_EQ(browser->presetNameEditor.getText(), "Deep 10");

    juce::StringArray bankNames;
    for (auto* chip : browser->bankFilterView->list->chips)
        bankNames.add(chip->displayName);
    // Bank chips come from top-level folders: Air in Pads/Warm gives "Pads", and Top at the root
    // gives none.
    EXPECT_EQ(bankNames, juce::StringArray("Bass", "Lead", "Pads"));
    juce::StringArray tagNames;
    for (auto* chip : browser->tagFilterView->list->chips)
        tagNames.add(chip->name);
    // Sorted without regard to case. "Warm" appears though no preset's tags attribute holds it;
    // only the folder Pads/Warm bears that name.
    EXPECT_EQ(tagNames, juce::StringArray("bright", "Dark", "lead", "Warm"));

    // Closed and opened again: no second scan.
    click(browser->closeButton);
    EXPECT_EQ(browser->getParentComponent(), nullptr);
    browser->closeButton.timerCallback();
    open();
    EXPECT_FALSE(browser->readPending.load());
    EXPECT_FALSE(table().scanFinished);
    EXPECT_EQ(table().getNumRows(), 6);

    // The panel as painted: the left column's bands and the table's rows.
    const auto image = ImageHarness::paintComponent(*browser);
    EXPECT_EQ(ImageHarness::pixelAt(image, 2, 36), juce::Colour(0xff202020))
        << "band behind the metadata fields";
    EXPECT_EQ(ImageHarness::pixelAt(image, 2, 700), juce::Colour(0xff181818));
    // Example: row 2, the selected Deep 10, is sampled at y = 34 + 42 + 10 = 86.
    const auto rowY = [](int row) { return 34 + 21 * row + 10; };
    EXPECT_EQ(ImageHarness::pixelAt(image, 1185, rowY(0)), juce::Colour(0xff1f1f1f)) << "even row";
    EXPECT_EQ(ImageHarness::pixelAt(image, 1185, rowY(1)), juce::Colour(0xff1a1a1a)) << "odd row";
    EXPECT_EQ(ImageHarness::pixelAt(image, 1185, rowY(2)), juce::Colour(0xff3b3f40)) << "the selected row";
    const auto out = testpaths::buildFolder().getChildFile("test-output/browser-open.png");
    out.getParentDirectory().createDirectory();
    // A JUCE FileOutputStream appends to an existing file, so the old image is deleted first.
    out.deleteFile();
    juce::FileOutputStream stream(out);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

// A single click loads and fills the metadata fields, and a repeat click on the current row loads
// nothing. A double click loads and closes, except on a row whose file is gone, where nothing
// happens.
TEST_F(BrowserBehaviour, ClicksLoadAndDoubleClickCloses)
{
    loader.path = pathOf("Top.quendel");
    open();
    finishScan();
    ASSERT_EQ(table().getSelectedRecord().name, "Top");

    clickRow(rowOf("Solo"));
    EXPECT_EQ(loader.loads, juce::StringArray(pathOf("Lead/Solo.quendel")));
    EXPECT_EQ(browser->presetInfo->authorEditor.getText(), "Ann");
    EXPECT_EQ(browser->presetInfo->tagsEditor.getText(), "bright lead");
    // The soundbank field shows the preset's folder name.
    EXPECT_EQ(browser->presetInfo->soundbankEditor.getText(), "Lead");

    clickRow(rowOf("Solo"));
    EXPECT_EQ(loader.loads.size(), 1) << "the current row is not loaded again";

    // A preset whose file went away does nothing, not even close on a double click.
    ASSERT_TRUE(root.getChildFile("Bass/Acid.quendel").deleteFile());
    clickRow(rowOf("Acid"), PresetCatalogue::nameColumn, 2);
    EXPECT_EQ(loader.loads.size(), 1);
    EXPECT_EQ(browser->presetInfo->authorEditor.getText(), "Ann");
    EXPECT_EQ(browser->getParentComponent(), &panel);

    clickRow(rowOf("Air"), PresetCatalogue::nameColumn, 2);
    EXPECT_EQ(loader.loads[loader.loads.size() - 1], pathOf("Pads/Warm/Air.quendel"));
    EXPECT_EQ(browser->getParentComponent(), nullptr) << "a double click loads and closes";
    EXPECT_FALSE(table().doubleClicked);
}

TEST_F(BrowserBehaviour, SearchChipsAndSelectionSurviveReopening)
{
    open();
    finishScan();

    // Matching ignores case: "dee" finds both Deep presets. Adding "p 1" makes "deep 1", leaving
    // Deep 10.
    typeInto(*browser->searchEditor, "dee");
    EXPECT_EQ(shownNames(), juce::StringArray("Deep 2", "Deep 10"));
    typeInto(*browser->searchEditor, "p 1");
    EXPECT_EQ(shownNames(), juce::StringArray("Deep 10")) << "narrowed at each keystroke";
    browser->searchEditor->setText("", true);
    pumpMessages();
    EXPECT_EQ(table().getNumRows(), 6);

    // A bank chip and a tag chip.
    click(*browser->bankFilterView->list->chips[0]); // Bass
    pumpMessages();
    EXPECT_EQ(shownNames(), juce::StringArray("Acid", "Deep 2", "Deep 10"));
    click(*browser->tagFilterView->list->chips[1]); // Dark
    pumpMessages();
    EXPECT_EQ(shownNames(), juce::StringArray("Acid"));
    click(*browser->tagFilterView->list->chips[1]);
    pumpMessages();
    // With Bass still chosen, "2" matches only Deep 2.
    typeInto(*browser->searchEditor, "2");
    clickRow(0);
    ASSERT_EQ(table().getSelectedRecord().name, "Deep 2");

    // Closed by a double click on the same row, then reopened.
    clickRow(0, PresetCatalogue::nameColumn, 2);
    ASSERT_EQ(browser->getParentComponent(), nullptr);
    // Search text, chip choice, rows and selection all survive closing and reopening.
    open();
    EXPECT_EQ(browser->searchEditor->getText(), "2");
    EXPECT_TRUE(browser->bankFilterView->list->chips[0]->selected);
    EXPECT_EQ(shownNames(), juce::StringArray("Deep 2"));
    EXPECT_EQ(table().getSelectedRecord().name, "Deep 2");
}

TEST_F(BrowserBehaviour, FavouritesStoredAtOnceAndFiltered)
{
    const auto favourites = root.getChildFile("favorite.txt");
    // The file holds a key for a preset that does not exist and a lower-case key that must still
    // mark Deep 2.
    ASSERT_TRUE(favourites.replaceWithText("Gone  Missing\r\nbass  deep 2", false, false, nullptr));
    open();
    finishScan();
    EXPECT_TRUE(table().shownRows[rowOf("Deep 2")].favourite);

    clickRow(rowOf("Solo"), PresetCatalogue::favouriteColumn);
    EXPECT_TRUE(table().shownRows[rowOf("Solo")].favourite);
    // Rewritten on the click with CR LF line ends: the Deep 2 key in the row's spelling, the new
    // Solo key, and the missing preset's key kept last.
    EXPECT_EQ(favourites.loadFileAsString(), "Bass  Deep 2\r\nLead bright Solo\r\nGone  Missing")
        << "stored at once; the key of a missing preset is kept";
    EXPECT_EQ(loader.loads[loader.loads.size() - 1], pathOf("Lead/Solo.quendel"))
        << "the click also selects the row";

    // Favourites only, together with a bank chip.
    browser->favouritesOnlyButton->setToggleState(true, juce::sendNotification);
    EXPECT_EQ(shownNames(), juce::StringArray("Deep 2", "Solo"));
    click(*browser->bankFilterView->list->chips[1]); // Lead
    pumpMessages();
    EXPECT_EQ(shownNames(), juce::StringArray("Solo"));

    // RELOAD switches the star off everywhere.
    click(browser->reloadButton);
    EXPECT_FALSE(browser->favouritesOnly);
    EXPECT_FALSE(table().favouritesOnly);
    EXPECT_FALSE(browser->favouritesOnlyButton->getToggleState());
    finishScan();
    EXPECT_EQ(table().getNumRows(), 6);
}

// A descending name sort reorders the rows. The selection moves with the Deep 2 preset to index 3,
// and the table broadcasts no change.
TEST_F(BrowserBehaviour, SortKeepsTheSelectedPresets)
{
    loader.path = pathOf("Bass/Deep 2.quendel");
    open();
    finishScan();
    ASSERT_EQ(table().getSelectedRecord().name, "Deep 2");
    int messages = 0;
    // Counts every change message the table sends during the sort.
    struct Counter : juce::ChangeListener
    {
        int& count;
        explicit Counter(int& c) : count(c) {}
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    } counter(messages);
    table().addChangeListener(&counter);

    table().table.getHeader().setSortColumnId(PresetCatalogue::nameColumn, false);
    pumpMessages();
    EXPECT_EQ(shownNames(), juce::StringArray("Top", "Solo", "Deep 10", "Deep 2", "Air", "Acid"));
    EXPECT_EQ(table().getSelectedRecord().name, "Deep 2") << "the selection follows the preset";
    EXPECT_EQ(table().table.getSelectedRow(0), 3);
    EXPECT_EQ(messages, 0) << "no selection change is announced";
    EXPECT_EQ(browser->presetNameEditor.getText(), "Deep 2");
    table().removeChangeListener(&counter);
}

// Nothing is pumped after opening, so the scan stays pending. Close, saving favourites and the
// open-folder button are checked in that state.
TEST_F(BrowserBehaviour, PendingScanBlocksNoButton)
{
    // Nothing pumps the message loop here, so the scan's rows cannot be taken over yet.
    ASSERT_TRUE(root.getChildFile("favorite.txt").replaceWithText("bass dark acid", false, false, nullptr));
    browser->openInPanel();
    ASSERT_TRUE(browser->readPending.load());
    ASSERT_TRUE(table().isScanPending());

    // Hidden while pending: the timer keeps the pending mark, and no favourites are written from
    // the empty catalogue of the first scan.
    click(browser->closeButton);
    EXPECT_EQ(browser->getParentComponent(), nullptr) << "CLOSE works while a scan is pending";
    browser->timerCallback();
    EXPECT_TRUE(browser->readPending.load());
    // The catalogue is still empty, so saving favourites must leave the file's key in place.
    table().saveRelativeFavoritePresetPaths();
    EXPECT_EQ(root.getChildFile("favorite.txt").loadFileAsString(), "bass dark acid");

    int opened = 0;
    // The desktop opener is replaced by a counter, so no real folder window opens.
    browser->openInDesktop = [&](const juce::File&) { ++opened; };
    browser->openFolderButton.timerCallback();
    click(browser->openFolderButton);
    EXPECT_EQ(opened, 1) << "answers while a scan is pending";

    open();
    finishScan();
    EXPECT_FALSE(browser->readPending.load());
    browser->openFolderButton.timerCallback();
    click(browser->openFolderButton);
    EXPECT_EQ(opened, 2);
    // The lower-case key "bass dark acid" written before the scan marks Acid once the rows arrive.
    EXPECT_TRUE(table().shownRows[rowOf("Acid")].favourite);
}

TEST_F(BrowserBehaviour, LinkCyclesListEveryPresetOnce)
{
    // A link back up the tree and a link to the folder itself: the scan ends and lists each file once.
    ASSERT_TRUE(root.createSymbolicLink(root.getChildFile("Bass/Loop"), true));
    ASSERT_TRUE(root.getChildFile("Pads/Warm").createSymbolicLink(root.getChildFile("Pads/Warm/Self"), true));
    open();
    finishScan();
    EXPECT_EQ(shownNames(), juce::StringArray("Acid", "Deep 2", "Deep 10", "Solo", "Air", "Top"));
}
