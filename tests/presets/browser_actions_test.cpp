// The preset browser's file actions: rename and metadata save, delete after a question, duplicate,
// and the confirm dialog; none of them may lose or overwrite another preset.

#include "browser_fixture.h"

#include "presets/PresetFileActions.h"
#include "presets/ZarnDialogComponent.h"
#include "support/ImageHarness.h"

// Four presets are written before the browser is made, opened and scanned, so each test starts
// with rows shown. Acid carries an extra "custom" attribute so later saves can prove they keep
// attributes the browser does not edit.
class BrowserActions : public BrowserFixture
{
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        writePreset("Bass/Acid.quendel",
                    attributes({{"tags", "Dark"}, {"author", "Ann"}, {"custom", "kept"}}));
        writePreset("Bass/Deep 2.quendel");
        writePreset("Bass/Deep 10.quendel");
        writePreset("Lead/Solo.quendel");
        makeBrowser();
        open();
        finishScan();
    }

    juce::File fileAt(const juce::String& relative) { return root.getChildFile(relative); }

    // Clicks the row at the name's current shown index. The ASSERT returns only from this helper,
    // so a failed selection is recorded but the calling test goes on.
    void select(const juce::String& name)
    {
        clickRow(rowOf(name));
        ASSERT_EQ(table().getSelectedRecord().name, name);
    }

    // Pumping after the click lets work the button posts to the message loop run before the caller
    // checks files or rows.
    void press(juce::Button& button)
    {
        click(button);
        pumpMessages();
    }

    // Lists only the files directly in the folder, not subfolders. The case-sensitive plain sort
    // makes comparisons independent of directory order. For example, "Deep 10.quendel" comes
    // before "Deep 2.quendel" because '1' < '2'.
    juce::StringArray filesIn(const juce::String& folder)
    {
        juce::StringArray names;
        for (const auto& file : fileAt(folder).findChildFiles(juce::File::findFiles, false))
            names.add(file.getFileName());
        names.sort(false);
        return names;
    }

    // Waits for a rescan started by an action and takes it over.
    void finishRescan()
    {
        finishScan();
        EXPECT_FALSE(browser->readPending.load());
    }

    // Returns the question the browser holds as its dialog. It is meaningful only after an action
    // that opens one, such as the delete button.
    ZarnDialogComponent& dialog()
    {
        auto* question = dynamic_cast<ZarnDialogComponent*>(browser->dialog.get());
        EXPECT_NE(question, nullptr);
        return *question;
    }
};

// Each case restores Bass/Acid.quendel as the starred, current preset and types one name. Names
// holding a path separator, only blanks, a dot name, a line break, another preset's name, or a
// failed move leave the file as it was. A name that differs only in case or only in blanks around
// it behaves differently.
TEST_F(BrowserActions, RenameTakesOnlyASafeNewName)
{
    // fileAfter is the one file expected in Bass besides the two Deep presets. moveFails makes the
    // injected move report failure.
    struct Case
    {
        const char* typed;
        const char* fileAfter; // the selected preset's file afterwards, in Bass
        bool moveFails = false;
    };
    const Case cases[] = {
        {"acid", "acid.quendel"},     // a case-only rename
        {"  Acid  ", "Acid.quendel"}, // the same name: nothing moves
        {"Sour", "Sour.quendel"},        {"../x", "Acid.quendel"}, {"a/b", "Acid.quendel"},
        {"a\\b", "Acid.quendel"},        {"", "Acid.quendel"},     {"   ", "Acid.quendel"},
        {".", "Acid.quendel"},           {"..", "Acid.quendel"},   {"two\nlines", "Acid.quendel"},
        {"Deep 2", "Acid.quendel"},      // another preset's name: never replaced
        {"Moved", "Acid.quendel", true}, // a move that fails
    };
    const auto favourites = fileAt("favorite.txt");
    for (const auto& c : cases)
    {
        // Failures are labelled with the typed text, so a bad case can be told apart inside the
        // single loop.
        SCOPED_TRACE(juce::String("typed \"") + c.typed + "\"");
        // Back to the starting point: Acid.quendel, starred, current.
        for (const auto& name : filesIn("Bass"))
            if (!name.startsWith("Deep"))
                fileAt("Bass/" + name).moveFileTo(fileAt("Bass/Acid.quendel"));
        ASSERT_TRUE(favourites.replaceWithText("Bass Dark Acid", false, false, nullptr));
        // The reload button's timer step is run by hand, and the rescan is waited for, so the rows
        // match the restored files.
        click(browser->reloadButton);
        browser->reloadButton.timerCallback();
        finishRescan();
        select("Acid");
        // Kept to prove the clash case, typing "Deep 2", never overwrote the other preset.
        const auto deepBefore = fileAt("Bass/Deep 2.quendel").loadFileAsString();

        // The move is injected. It delegates to the real no-replace move unless the case asks for
        // failure, so the failure path runs without a real file-system error.
        browser->moveFile = [&](const juce::File& from, const juce::File& to)
        { return !c.moveFails && PresetFileActions::moveWithoutReplacing(from, to); };
        browser->presetNameEditor.setText(c.typed, true);
        press(*browser->saveEditsButton);

        const juce::StringArray expected(c.fileAfter);
        // Removing the two Deep files leaves exactly the renamed or kept Acid file. A leftover
        // extra file, such as both Acid and Sour, fails the comparison.
        auto bass = filesIn("Bass");
        bass.removeString("Deep 10.quendel");
        bass.removeString("Deep 2.quendel");
        EXPECT_EQ(bass, expected);
        EXPECT_EQ(fileAt("Bass/Deep 2.quendel").loadFileAsString(), deepBefore)
            << "the other preset is untouched";

        // Example: fileAfter "Sour.quendel" gives "Sour". For the "  Acid  " case it gives "Acid",
        // the trimmed name that matched the old one.
        const auto afterName =
            juce::File(fileAt("Bass").getChildFile(c.fileAfter)).getFileNameWithoutExtension();
        EXPECT_EQ(table().getSelectedRecord().name, afterName);
        EXPECT_EQ(table().getSelectedRecord().path,
                  fileAt("Bass").getChildFile(c.fileAfter).getFullPathName());
        EXPECT_EQ(browser->presetNameEditor.getText(), afterName) << "the field shows the row's name";
        EXPECT_EQ(loader.path, fileAt("Bass").getChildFile(c.fileAfter).getFullPathName());
        // Example: after typing "Sour" the file reads "Bass Dark Sour". After every rejected name
        // it still reads "Bass Dark Acid".
        EXPECT_EQ(favourites.loadFileAsString(), "Bass Dark " + afterName) << "the star follows the rename";
        // Switches the save button off without notifying, so the next case starts from an
        // unpressed button.
        browser->saveEditsButton->setToggleState(false, juce::dontSendNotification);
    }
}

// The program's name ("Fat Bass") differs from its file name here. The name field must show the
// row's file name, and a tags-only save must not rename the file to the program name.
TEST_F(BrowserActions, NameFieldShowsTheRowAfterLoadingTheDefaultPreset)
{
    const auto defaultFile = writePreset("default.quendel");
    click(browser->reloadButton);
    finishRescan();
    // "Load Default Preset" names the program after the document, not the file.
    loader.path = defaultFile.getFullPathName();
    loader.name = "Fat Bass";
    browser->filterChanged();
    pumpMessages();
    EXPECT_EQ(browser->presetNameEditor.getText(), "default");

    browser->presetInfo->tagsEditor.setText("warm", true);
    pumpMessages();
    press(*browser->saveEditsButton);
    EXPECT_TRUE(defaultFile.existsAsFile()) << "a tags-only save renames nothing";
    EXPECT_FALSE(fileAt("Fat Bass.quendel").exists());
    EXPECT_EQ(table().getSelectedRecord().tags, juce::StringArray("warm"));
}

// Three rows are selected and one of their files is deleted before saving. The save writes author
// and tags to each surviving file, skips the vanished one, and reloads the last row added to the
// selection.
TEST_F(BrowserActions, MetadataOnSeveralRowsWithOneFileGone)
{
    select("Acid");
    const int deep2 = rowOf("Deep 2"), deep10 = rowOf("Deep 10");
    // The arguments are: do not scroll, and do not deselect others first. So each call adds a row
    // to the selection.
    table().table.selectRow(deep2, true, false);
    table().table.selectRow(deep10, true, false);
    pumpMessages();
    ASSERT_EQ(table().table.getNumSelectedRows(), 3);
    ASSERT_TRUE(fileAt("Bass/Deep 2.quendel").deleteFile());

    // The author is expected trimmed, the tags normalised, and the description stored exactly as
    // typed, blanks included.
    browser->presetInfo->authorEditor.setText("  Bo  ", true);
    browser->presetInfo->tagsEditor.setText("bass, Acid;bass  lead", true);
    browser->presetInfo->descriptionEditor.setText(" as typed ", true);
    pumpMessages();
    EXPECT_TRUE(browser->presetInfo->authorChanged && browser->presetInfo->tagsChanged);
    EXPECT_FALSE(browser->presetInfo->soundbankChanged);
    // The save button is fully opaque while edits are pending and drops to half opacity once they
    // are saved.
    EXPECT_NEAR(browser->saveEditsButton->getAlpha(), 1.0f, 0.01f);

    press(*browser->saveEditsButton);
    EXPECT_NEAR(browser->saveEditsButton->getAlpha(), 0.5f, 0.01f);
    EXPECT_FALSE(browser->presetInfo->anyChanged()) << "the save finished its steps";
    EXPECT_FALSE(fileAt("Bass/Deep 2.quendel").exists()) << "a vanished file is not written again";

    for (const auto* name : {"Acid", "Deep 10"})
    {
        SCOPED_TRACE(name);
        const auto text = fileAt(juce::String("Bass/") + name + ".quendel").loadFileAsString();
        EXPECT_TRUE(text.startsWith("<?xml")) << "the preset format: declaration";
        EXPECT_TRUE(text.contains("\r\n")) << "CR LF line ends";
        const auto document = juce::parseXML(text);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->getStringAttribute("author"), "Bo");
        EXPECT_EQ(document->getStringAttribute("tags"), "bass Acid lead");
        EXPECT_EQ(document->getStringAttribute("description"), " as typed ");
        EXPECT_NE(document->getChildByName("programs"), nullptr) << "the rest of the document stays";
        const auto row = table().shownRows[rowOf(name)];
        EXPECT_EQ(row.author, "Bo") << "the row is read again";
        EXPECT_EQ(row.tags, juce::StringArray("bass", "Acid", "lead"));
    }
    const auto acid = juce::parseXML(fileAt("Bass/Acid.quendel"));
    EXPECT_EQ(acid->getStringAttribute("custom"), "kept");
    EXPECT_EQ(loader.path, fileAt("Bass/Deep 10.quendel").getFullPathName())
        << "the selected preset is loaded afresh";
}

// Tags are split on commas, semicolons and blanks, and empty pieces are dropped. A repeat that
// differs only in case is removed, keeping the first spelling. The rest are joined with single
// spaces. Example: "a A b B a" gives "a b".
TEST(BrowserTags, Normalised)
{
    const std::pair<const char*, const char*> cases[] = {
        {"bass, Acid;bass  lead", "bass Acid lead"},
        {"", ""},
        {" ,; ", ""},
        {"One", "One"},
        {"a A b B a", "a b"},
    };
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(PresetFileActions::normaliseTags(typed), stored) << typed;
}

// YES is the second button and CANCEL the first. A retired file gets a ".deleted" suffix instead
// of being removed, and the row that becomes current depends on where the deleted row stood.
TEST_F(BrowserActions, DeleteAsksAndRetiresTheFileItNamed)
{
    // The current preset is the first row: deleting it selects the next one.
    select("Acid");
    press(*browser->deleteButton);
    auto& question = dialog();
    EXPECT_EQ(question.message, "Delete the Preset \"Acid\" ?");
    EXPECT_EQ(question.getParentComponent(), browser.get());

    // Another row is selected while the question stands: the answer still retires Acid.
    table().table.selectRow(rowOf("Solo"), true, true);
    table().table.selectRow(0, true, true);
    press(*question.buttons[1]);
    EXPECT_EQ(question.getParentComponent(), nullptr) << "the answer closes the question";
    EXPECT_EQ(filesIn("Bass").joinIntoString("|"), "Acid.quendel.deleted|Deep 10.quendel|Deep 2.quendel");
    EXPECT_EQ(loader.path, fileAt("Bass/Deep 2.quendel").getFullPathName()) << "the next row becomes current";
    finishRescan();
    EXPECT_EQ(shownNames(), juce::StringArray("Deep 2", "Deep 10", "Solo")) << "retired files are not listed";

    // A middle row: the row before it becomes current.
    select("Deep 10");
    press(*browser->deleteButton);
    press(*dialog().buttons[1]);
    EXPECT_EQ(loader.path, fileAt("Bass/Deep 2.quendel").getFullPathName());
    finishRescan();

    // CANCEL deletes nothing and keeps the selection.
    select("Solo");
    press(*browser->deleteButton);
    press(*dialog().buttons[0]);
    EXPECT_TRUE(fileAt("Lead/Solo.quendel").existsAsFile());
    EXPECT_EQ(table().getSelectedRecord().name, "Solo");
    // No rescan is pending, so CANCEL started none.
    EXPECT_FALSE(browser->readPending.load());

    // A second Acid in the same folder retires under the numbered name.
    writePreset("Bass/Acid.quendel");
    click(browser->reloadButton);
    browser->reloadButton.timerCallback();
    finishRescan();
    select("Acid");
    press(*browser->deleteButton);
    press(*dialog().buttons[1]);
    EXPECT_EQ(filesIn("Bass"), juce::StringArray("Acid.quendel.deleted", "Acid.quendel_0000.deleted",
                                                 "Deep 10.quendel.deleted", "Deep 2.quendel"));
    finishRescan();
}

// The search leaves a single row. Deleting it leaves no row to load, so the loader's path is
// cleared instead.
TEST_F(BrowserActions, DeletingTheOnlyRowLoadsNothing)
{
    browser->searchEditor->setText("Solo", true);
    pumpMessages();
    ASSERT_EQ(table().getNumRows(), 1);
    select("Solo");
    const int loadsBefore = loader.loads.size();
    press(*browser->deleteButton);
    press(*dialog().buttons[1]);
    EXPECT_EQ(loader.loads.size(), loadsBefore) << "the retired file is not loaded";
    EXPECT_EQ(loader.path, "") << "the program no longer names the retired file";
    EXPECT_TRUE(fileAt("Lead/Solo.quendel.deleted").existsAsFile());
    finishRescan();
}

// The copy takes the original name plus "_0000" and becomes current at once. A rescan then lists
// and selects it.
TEST_F(BrowserActions, DuplicateMakesTheCopyCurrent)
{
    select("Deep 2");
    press(*browser->duplicateButton);
    EXPECT_TRUE(fileAt("Bass/Deep 2_0000.quendel").existsAsFile());
    EXPECT_EQ(fileAt("Bass/Deep 2_0000.quendel").loadFileAsString(),
              fileAt("Bass/Deep 2.quendel").loadFileAsString());
    EXPECT_EQ(loader.path, fileAt("Bass/Deep 2_0000.quendel").getFullPathName());
    finishRescan();
    EXPECT_TRUE(shownNames().contains("Deep 2_0000")) << "the rescan lists the copy";
    EXPECT_EQ(table().getSelectedRecord().name, "Deep 2_0000");

    // The longest name a file can have: the copy's name is shortened to make room for the number.
    const auto longName =
        juce::String::repeatedString("n", 247); // 255 bytes with the extension, the longest name
    {
        juce::FileOutputStream out(fileAt("Bass/" + longName + ".quendel"));
        ASSERT_TRUE(out.openedOk());
        out.writeText("<zarn/>", false, false, nullptr);
    }
    click(browser->reloadButton);
    finishRescan();
    select(longName);
    press(*browser->duplicateButton);
    const auto shortened = fileAt("Bass/" + longName.dropLastCharacters(5) + "_0000.quendel");
    EXPECT_TRUE(shortened.existsAsFile());
    EXPECT_EQ(loader.path, shortened.getFullPathName());
    finishRescan();
}

// With nothing selected, save, duplicate and delete change no file, ask nothing and load nothing.
TEST_F(BrowserActions, NoSelectionDoesNothingAndPendingScansBlockNothing)
{
    table().table.deselectAllRows();
    pumpMessages();
    const auto before = filesIn("Bass");
    browser->presetNameEditor.setText("Renamed", true);
    for (auto* button :
         {browser->saveEditsButton.get(), browser->duplicateButton.get(), browser->deleteButton.get()})
        press(*button);
    EXPECT_EQ(filesIn("Bass"), before);
    EXPECT_EQ(browser->dialog, nullptr) << "no question without a preset";
    EXPECT_TRUE(loader.loads.isEmpty());

    // While a scan is pending the rows still answer: the rename happens, and the scan that was
    // running starts again, so the rows it brings hold the new name.
    select("Acid");
    // Starts a fresh scan that is still pending when the rename is clicked.
    browser->readAllPresets(true);
    ASSERT_TRUE(table().isScanPending());
    browser->presetNameEditor.setText("Renamed", true);
    // No message pumping follows the click, so the rename happens synchronously within it.
    click(*browser->saveEditsButton);
    EXPECT_TRUE(fileAt("Bass/Renamed.quendel").existsAsFile());
    EXPECT_FALSE(fileAt("Bass/Acid.quendel").exists());
    pumpMessages();
    finishRescan();
    EXPECT_TRUE(shownNames().contains("Renamed"));
    EXPECT_FALSE(shownNames().contains("Acid"));
}

// The box is 408 by 204 and centred: ((1192-408)/2, (722-204)/2) = (392, 259).
TEST(BrowserDialog, GeometryAndPaint)
{
    juce::Component owner;
    owner.setSize(1192, 722);
    int answered = -2;
    auto question = std::make_unique<ZarnDialogComponent>(&owner, "Delete the Preset \"Acid\" ?", 0.68f,
                                                          juce::StringArray("CANCEL", "YES"), 12.0f,
                                                          [&](int index) { answered = index; });
    owner.addAndMakeVisible(*question);
    question->setBounds(owner.getLocalBounds());
    EXPECT_EQ(question->box, juce::Rectangle<int>((1192 - 408) / 2, (722 - 204) / 2, 408, 204));
    EXPECT_EQ(question->buttonHeight, 28);
    // Both buttons sit on the box's bottom edge at y = 259+204-28 = 435. Each is 203 wide, and the
    // second starts 204 to the right, leaving a one-pixel gap.
    EXPECT_EQ(question->buttons[0]->getBounds(), juce::Rectangle<int>(392, 259 + 204 - 28, 203, 28));
    EXPECT_EQ(question->buttons[1]->getBounds(), juce::Rectangle<int>(392 + 204, 259 + 204 - 28, 203, 28));

    const auto image = ImageHarness::paintComponent(*question);
    // Pixel (5,5) lies outside the box and shows the translucent cover. Pixel (400,265) lies
    // inside the box and shows its fill.
    EXPECT_EQ(ImageHarness::pixelAt(image, 5, 5), juce::Colour(0x66000000));
    EXPECT_EQ(ImageHarness::pixelAt(image, 400, 265), juce::Colour(0xff121212));
    // The rectangle is the box inset by 40 on the left and top: 392+40 = 432, 259+40 = 299, and
    // 408-80 = 328 wide. More than 20 bright opaque pixels there show that the message was drawn.
    EXPECT_GT(ImageHarness::countPixels(
                  image, [](juce::Colour c) { return c.getRed() > 0x60 && c.getAlpha() == 0xff; },
                  juce::Rectangle<int>(432, 299, 328, 60)),
              20)
        << "the message in the box";

    // The callback receives the button's index, and the dialog removes itself from its parent.
    click(*question->buttons[1]);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(question->getParentComponent(), nullptr);
}
