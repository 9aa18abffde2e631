// Every file the preset side writes, on a disk that fills up: the old file stays whole, no
// temporary file is left, and the user is told. Links are written through. Long preset names can
// still be deleted and duplicated.

#include "browser_fixture.h"
#include "preset_menu_support.h"

#include "editor/ZarnComponent.h"
#include "presets/PresetChooser.h"
#include "presets/PresetFileActions.h"
#include "presets/ZarnDialogComponent.h"
#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"
#include "support/FileLimits.h"
#include "support/ImageHarness.h"

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using filelimits::ScopedFileSizeLimit;
using filelimits::ScopedSmallDisk;

namespace
{
juce::String contentsOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE(file.loadFileAsData(bytes)) << file.getFullPathName();
    return bytes.toString();
}

juce::String listing(const juce::File& folder)
{
    return filelimits::listing(folder).joinIntoString(" | ");
}

// A text of `bytes` bytes of UTF-8 made of `unit` repeated, then filled up with "x".
juce::String nameOfBytes(const juce::String& unit, int bytes)
{
    juce::String name;
    while ((int)(name + unit).getNumBytesAsUTF8() <= bytes)
        name += unit;
    while ((int)name.getNumBytesAsUTF8() < bytes)
        name += "x";
    return name;
}
} // namespace

// The processor's writes: "Save Preset...", "Set as Default Preset" and the settings file.
class ProgramFileWrites : public presettest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        chooser.core = core.get();
        core->setProgramNameInternal("Startup");
        core->setProgramFullPath({});
        chooser.refreshName();
    }
    void TearDown() override
    {
        editor.reset();
        chooser.core = nullptr;
        ProcessorFixture::TearDown();
    }

    void saveAs(const juce::File& file) { chooser.presetDialogs.saveChosenFile(*core, file); }
    void setDefault()
    {
        PresetChooser::optionsMenuStaticCallback(PresetChooser::setDefaultPresetId, &chooser);
    }

    PresetChooser chooser;
    // The editor as a host opens it, for the panel's save icon.
    std::unique_ptr<ZarnComponent> editor;
};

TEST_F(ProgramFileWrites, AWriteThatFailsKeepsTheOldFileAndSaysSo)
{
    struct Case
    {
        const char* what;
        std::function<juce::File()> prepare; // the file that is there before, with its old contents
        std::function<void()> write;
        std::function<void()> expectTold;
    };
    const Case cases[] = {
        {"Save Preset... over a preset",
         [this] { return presettest::touch(presets / "Bass/Acid.quendel", "old"); },
         [this] { saveAs(presets / "Bass/Acid.quendel"); },
         [this]
         {
             EXPECT_EQ(chooser.notice, PresetChooser::presetNotSavedNotice);
             EXPECT_EQ(core->getProgramNameInternal(), "Startup") << "the program keeps its name";
             chooser.refreshName();
             EXPECT_EQ(chooser.notice, PresetChooser::presetNotSavedNotice) << "the notice stays";
         }},
        {"the panel's save icon",
         [this]
         {
             editor.reset(dynamic_cast<ZarnComponent*>(core->createEditor()));
             return presettest::touch(presets / "Pads/Warm.quendel", "old pad");
         },
         [this]
         {
             editor->panel->presetDialogs.saveChosenFile(*core, presets / "Pads/Warm.quendel");
             editor->panel->timerCallback();
         },
         [this]
         {
             EXPECT_EQ(editor->panel->presetComponent.chooser.notice, PresetChooser::presetNotSavedNotice);
             editor.reset();
         }},
        {"Set as Default Preset",
         [this] { return presettest::touch(presets / "default.quendel", "old default"); },
         [this] { setDefault(); },
         [this] { EXPECT_EQ(chooser.notice, PresetChooser::defaultNotSavedNotice); }},
        {"the settings file", [this] { return properties().getUserSettings()->getFile(); },
         [this] { properties().setProperty("BrowserScale", juce::String::repeatedString("7", 500)); },
         [this]
         {
             EXPECT_TRUE(properties().getUserSettings()->needsToBeSaved()) << "the next save tries again";
             EXPECT_EQ(properties().getProperty("BrowserScale", {}).length(), 500)
                 << "the value stays in memory";
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto file = c.prepare();
        const auto before = contentsOf(file);
        const auto folderBefore = listing(file.getParentDirectory());
        {
            // Writes stop after 64 bytes: the new file would be cut in the middle of its text.
            const ScopedFileSizeLimit limit(64);
            ASSERT_TRUE(limit.isActive());
            c.write();
        }
        EXPECT_EQ(contentsOf(file), before) << "the old file is whole";
        EXPECT_EQ(listing(file.getParentDirectory()), folderBefore) << "no temporary file is left";
        c.expectTold();
    }

    // Once the disk takes it, the same save writes the file and the field shows the program again.
    saveAs(presets / "Bass/Acid.quendel");
    EXPECT_TRUE((presets / "Bass/Acid.quendel").loadFileAsString().contains("Acid"));
    chooser.refreshName();
    EXPECT_EQ(chooser.presetName, "Acid");
}

TEST_F(ProgramFileWrites, AFullDiskKeepsThePresetsThereAndSaysSo)
{
    const ScopedSmallDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a small tmpfs here";
    properties().setProperty("specialPresetsDirectory", disk.get().getFullPathName());
    ASSERT_EQ(core->getDefaultPresetDirectory(), disk.get().getFullPathName() + "/");

    const auto preset = presettest::touch(disk.get().getChildFile("Acid.quendel"), "old preset");
    const auto defaultPreset = presettest::touch(disk.get().getChildFile("default.quendel"), "old default");
    disk.fill();
    const auto before = listing(disk.get());

    saveAs(preset);
    EXPECT_EQ(chooser.notice, PresetChooser::presetNotSavedNotice);
    setDefault();
    EXPECT_EQ(chooser.notice, PresetChooser::defaultNotSavedNotice);

    EXPECT_EQ(preset.loadFileAsString(), "old preset");
    EXPECT_EQ(defaultPreset.loadFileAsString(), "old default");
    EXPECT_EQ(listing(disk.get()), before) << "no temporary file is left";
}

TEST_F(ProgramFileWrites, SavingOverALinkWritesThroughIt)
{
    const auto real = presettest::touch(presets / "Store/Real.quendel", "old");
    ASSERT_EQ(::chmod(real.getFullPathName().toRawUTF8(), 0640), 0);
    const auto link = presets / "Bass/Linked.quendel";
    ASSERT_TRUE(link.getParentDirectory().createDirectory());
    ASSERT_EQ(::symlink("../Store/Real.quendel", link.getFullPathName().toRawUTF8()), 0);

    saveAs(link);
    EXPECT_TRUE(link.isSymbolicLink()) << "the link stays a link";
    EXPECT_TRUE(real.loadFileAsString().contains("Linked")) << "the file it leads to holds the preset";
    presettest::expectPresetFileLayout(real);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(real.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "the file keeps its mode";
    EXPECT_EQ(core->getProgramFullPath(), link.getFullPathName());
}

// The browser's writes: the copy of a duplicate, the favourites file and metadata edits.
class BrowserFileWrites : public BrowserFixture
{
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        writePreset("Bass/Acid.quendel", attributes({{"tags", "Dark"}, {"author", "Ann"}}));
        writePreset("Lead/Solo.quendel");
        favourites = writeText("favorite.txt", "Gone  Missing");
        makeBrowser();
        open();
        finishScan();
        clickRow(rowOf("Acid"));
        ASSERT_EQ(table().getSelectedRecord().name, "Acid");
    }

    void press(juce::Button& button)
    {
        click(button);
        pumpMessages();
    }

    juce::String told()
    {
        auto* notice = dynamic_cast<ZarnDialogComponent*>(browser->dialog.get());
        if (notice == nullptr || notice->getParentComponent() != browser.get() || !notice->isVisible())
            return "<nothing>";
        return notice->message;
    }

    juce::File favourites;
};

TEST_F(BrowserFileWrites, AWriteThatFailsKeepsTheOldFileAndSaysSo)
{
    struct Case
    {
        const char* what;
        juce::String file; // relative to the preset folder
        std::function<void()> write;
        const char* told;
        std::function<void()> expectUnchanged;
    };
    const Case cases[] = {
        {"duplicate", "Bass/Acid.quendel", [this] { press(*browser->duplicateButton); },
         "could not be duplicated",
         [this] { EXPECT_EQ(shownNames(), juce::StringArray("Acid", "Solo")) << "no row for a copy"; }},
        {"favourite star", "favorite.txt",
         [this] { clickRow(rowOf("Acid"), PresetCatalogue::favouriteColumn); },
         "favourites could not be saved",
         [this]
         {
             EXPECT_FALSE(table().shownRows[rowOf("Acid")].favourite) << "the star is not shown as set";
             EXPECT_FALSE(table().catalogue[0].favourite);
         }},
        {"delete, the file not moved aside", "Bass/Acid.quendel",
         [this]
         {
             browser->moveFile = [](const juce::File&, const juce::File&) { return false; };
             press(*browser->deleteButton);
             auto* question = dynamic_cast<ZarnDialogComponent*>(browser->dialog.get());
             ASSERT_NE(question, nullptr);
             press(*question->buttons[1]);
             browser->moveFile = PresetFileActions::moveWithoutReplacing;
         },
         "could not be deleted",
         [this]
         {
             EXPECT_EQ(shownNames(), juce::StringArray("Acid", "Solo")) << "the row stays";
             EXPECT_EQ(table().getSelectedRecord().name, "Acid") << "and stays selected";
         }},
        {"metadata", "Bass/Acid.quendel",
         [this]
         {
             browser->presetInfo->tagsEditor.setText("Warm, Bass", true);
             press(*browser->saveEditsButton);
         },
         "not saved to the Preset \"Acid\"",
         [this]
         {
             EXPECT_EQ(browser->presetInfo->tagsEditor.getText(), "Warm, Bass") << "what was typed stays";
             EXPECT_TRUE(browser->presetInfo->tagsChanged);
             EXPECT_EQ(table().shownRows[rowOf("Acid")].tags, juce::StringArray("Dark"));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        browser->dialog.reset();
        const auto file = root.getChildFile(c.file);
        const auto before = contentsOf(file);
        const auto folderBefore = listing(root);
        const auto currentBefore = loader.path;
        {
            const ScopedFileSizeLimit limit(8);
            ASSERT_TRUE(limit.isActive());
            c.write();
        }
        pumpMessages();
        EXPECT_EQ(contentsOf(file), before) << "the old file is whole";
        EXPECT_EQ(listing(root), folderBefore) << "no temporary file or copy is left";
        EXPECT_TRUE(told().contains(c.told)) << told();
        EXPECT_EQ(loader.path, currentBefore) << "the same preset is current";
        c.expectUnchanged();
    }

    // With room again, the star and the typed tags are stored.
    browser->dialog.reset();
    clickRow(rowOf("Acid"), PresetCatalogue::favouriteColumn);
    EXPECT_EQ(favourites.loadFileAsString(), "Bass Dark Acid\r\nGone  Missing");
    press(*browser->saveEditsButton);
    EXPECT_TRUE(root.getChildFile("Bass/Acid.quendel").loadFileAsString().contains("tags=\"Warm Bass\""));
    EXPECT_EQ(told(), "<nothing>");
}

// A preset from another tool with a long description, whose metadata is edited in the browser: the
// edit is saved where the preset still reads afterwards; where it could not (each of 70,000 tabs is
// a reference however the document is written), nothing is written and the user is told, never
// that the preset was saved.
TEST_F(BrowserFileWrites, AMetadataEditIsSavedOnlyWhereThePresetReadsBack)
{
    const auto repeated = [](const juce::String& unit, int times)
    { return juce::String::repeatedString(unit, times); };
    struct Case
    {
        const char* what;
        juce::String description; // as the other tool wrote it, raw in UTF-8
        const char* typedTags;
        bool saved;
    };
    const Case cases[] = {
        {"70,000 Cyrillic letters", repeated(juce::String::fromUTF8("\xd0\x96"), 70000), "Warm, Bass", true},
        {"300,000 '>'", repeated(">", 300000), "Cold", true},
        {"70,000 tabs", repeated("\t", 70000), "Dry", false},
    };
    const auto file = root.getChildFile("Bass/Acid.quendel");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        browser->dialog.reset();
        const auto written = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zarn tags=\"Dark\" author=\"Ann\" "
                             "description=\"" +
                             c.description + "\"><programs><program programname=\"x\"/></programs></zarn>\n";
        ASSERT_TRUE(file.replaceWithText(written, false, false, nullptr));
        ASSERT_NE(SafeXml::parseFile(file), nullptr) << "the preset reads as the other tool wrote it";
        const auto before = contentsOf(file);

        browser->presetInfo->tagsEditor.setText(c.typedTags, true);
        // The editor tells of the change by a message.
        pumpMessages();
        press(*browser->saveEditsButton);

        if (c.saved)
        {
            EXPECT_EQ(told(), "<nothing>");
            const auto document = SafeXml::parseFile(file);
            EXPECT_NE(document, nullptr) << "reported saved, but the preset no longer reads";
            if (document == nullptr)
                continue;
            EXPECT_EQ(document->getStringAttribute(TagsXmlName),
                      PresetFileActions::normaliseTags(c.typedTags));
            EXPECT_EQ(document->getStringAttribute(DescriptionXmlName), c.description);
            continue;
        }
        EXPECT_EQ(contentsOf(file), before) << "the file is left as it was";
        EXPECT_TRUE(told().contains("not saved to the Preset \"Acid\"")) << told();
        EXPECT_EQ(browser->presetInfo->tagsEditor.getText(), c.typedTags) << "what was typed stays";
        EXPECT_TRUE(browser->presetInfo->tagsChanged);
    }
}

// A preset from another tool whose description is longer than the field holds (a preset keeps no
// longer text): the field shows its beginning and a note says so. An edit of another field keeps
// the whole description; an edit of the description is saved only after a question that says the
// rest will be lost, and a cancel leaves the file and what was typed as they were.
TEST_F(BrowserFileWrites, ADescriptionCutForTheFieldIsMarkedAndItsEditAskedAbout)
{
    enum class Edit
    {
        tags,
        description
    };
    struct Case
    {
        const char* what;
        int length; // of the description as the other tool wrote it
        Edit edit;
        int answer; // the button of the question pressed; below zero: no question is asked
        bool stored;
    };
    const Case cases[] = {
        {"5,000 characters, tags edited", 5000, Edit::tags, -1, true},
        {"5,000 characters, description edited, cancelled", 5000, Edit::description, 0, false},
        {"5,000 characters, description edited, saved", 5000, Edit::description, 1, true},
        {"4,096 characters, description edited", 4096, Edit::description, -1, true},
    };
    auto& info = *browser->presetInfo;
    // Pixels of the note's colour where the note is, as the browser paints the fields.
    const auto notePixels = [&info]
    {
        const auto image =
            ImageHarness::paintComponent(info).getClippedImage(info.descriptionNote.getBounds());
        return ImageHarness::countPixels(image, [](juce::Colour c)
                                         { return c.getBlue() > 120 && c.getBlue() > c.getRed() + 80; });
    };
    const auto file = root.getChildFile("Bass/Acid.quendel");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        browser->dialog.reset();
        const auto description = juce::String::repeatedString("0123456789", 500).substring(0, c.length);
        auto written = attributes({{"tags", "Dark"}, {"author", "Ann"}});
        written.set(DescriptionXmlName, description);
        writePreset("Bass/Acid.quendel", written);
        browser->readAllPresets(true, true);
        finishScan();
        clickRow(rowOf("Acid"));

        const bool cut = c.length > SafeXml::maxTextLength;
        EXPECT_EQ(info.descriptionEditor.getText(), description.substring(0, SafeXml::maxTextLength));
        EXPECT_EQ(info.descriptionNote.isVisible(), cut);
        if (cut)
        {
            EXPECT_TRUE(info.descriptionNote.getText().contains("4,096"));
            EXPECT_TRUE(info.getLocalBounds().contains(info.descriptionNote.getBounds()))
                << "the note is on the fields' panel";
            EXPECT_GT(notePixels(), 20) << "the note is painted";
        }

        auto& field = c.edit == Edit::tags ? info.tagsEditor : info.descriptionEditor;
        const auto typed =
            c.edit == Edit::tags ? juce::String("Warm") : description.substring(0, 4000) + " edited";
        field.setText(typed, true);
        pumpMessages();
        const auto before = contentsOf(file);
        press(*browser->saveEditsButton);
        if (c.answer >= 0)
        {
            EXPECT_TRUE(told().contains("\"Acid\"") && told().contains("4,096") && told().contains("lost"))
                << told();
            EXPECT_EQ(contentsOf(file), before) << "nothing is written before the answer";
            auto* question = dynamic_cast<ZarnDialogComponent*>(browser->dialog.get());
            ASSERT_NE(question, nullptr);
            press(*question->buttons[c.answer]);
        }
        else
        {
            EXPECT_EQ(told(), "<nothing>");
        }

        const auto document = SafeXml::parseFile(file);
        ASSERT_NE(document, nullptr);
        if (!c.stored)
        {
            EXPECT_EQ(contentsOf(file), before) << "the file is left as it was";
            EXPECT_EQ(field.getText(), typed) << "what was typed stays";
            EXPECT_TRUE(info.descriptionChanged);
            EXPECT_EQ(browser->saveEditsButton->getAlpha(), 1.0f) << "and can be saved again";
            continue;
        }
        EXPECT_EQ(document->getStringAttribute(DescriptionXmlName),
                  c.edit == Edit::tags ? description : typed);
        if (c.edit == Edit::tags)
        {
            EXPECT_EQ(document->getStringAttribute(TagsXmlName), typed);
        }
        EXPECT_EQ(info.descriptionNote.isVisible(), c.edit == Edit::tags && cut)
            << "the note follows the saved description";
    }

    // Typed or pasted text stops where a preset would cut it.
    info.descriptionEditor.setText(juce::String::repeatedString("x", SafeXml::maxTextLength), false);
    info.descriptionEditor.moveCaretToEnd();
    info.descriptionEditor.insertTextAtCaret("more");
    EXPECT_EQ(info.descriptionEditor.getTotalNumChars(), SafeXml::maxTextLength);
}

TEST_F(BrowserFileWrites, TheFavouritesFileIsWrittenThroughALink)
{
    const auto real = writeText("Elsewhere/my-favourites.txt", "Gone  Missing");
    ASSERT_TRUE(favourites.deleteFile());
    ASSERT_EQ(::symlink("Elsewhere/my-favourites.txt", favourites.getFullPathName().toRawUTF8()), 0);

    clickRow(rowOf("Acid"), PresetCatalogue::favouriteColumn);
    EXPECT_TRUE(favourites.isSymbolicLink());
    EXPECT_EQ(real.loadFileAsString(), "Bass Dark Acid\r\nGone  Missing");
}

// Names near the file system's limit of 255 bytes: the retired name (".deleted") and the copy's
// name ("_0000") are shortened, in whole characters, to fit.
class LongPresetNames : public BrowserFixture
{
protected:
    void press(juce::Button& button)
    {
        click(button);
        pumpMessages();
    }
};

TEST_F(LongPresetNames, DeleteAndDuplicateWorkForAnyNameTheFolderHolds)
{
    struct Case
    {
        const char* unit;
        int nameBytes; // of the whole file name, ".quendel" included
    };
    const Case cases[] = {
        {"a", 200},
        {"a", 246},
        {"a", 247},
        {"a", 248},
        {"a", 251},
        {"a", 255},
        {"\xc3\xbc", 250},
        {"\xc3\xbc", 255},
        {"\xe2\x82\xac", 255},
        {"\xf0\x9f\x8e\xb9", 254},
    };
    const juce::String extension(".quendel");
    for (const auto& c : cases)
    {
        const auto stem = nameOfBytes(juce::String::fromUTF8(c.unit), c.nameBytes - (int)extension.length());
        SCOPED_TRACE(juce::String(c.nameBytes) + " bytes of " + c.unit);
        ASSERT_EQ((int)(stem + extension).getNumBytesAsUTF8(), c.nameBytes);
        root.deleteRecursively(false);
        ASSERT_TRUE(root.createDirectory());
        // Made under a short name first: the framework's own writing needs room for a longer one.
        const auto original = root.getChildFile("Bass/" + stem + extension);
        ASSERT_EQ(std::rename(writePreset("Bass/Short.quendel").getFullPathName().toRawUTF8(),
                              original.getFullPathName().toRawUTF8()),
                  0);
        writePreset("Bass/Zed.quendel");
        makeBrowser();
        open();
        finishScan();

        // Duplicate: a copy with the same contents and its own row, made current.
        clickRow(rowOf(stem));
        press(*browser->duplicateButton);
        juce::File copy;
        for (const auto& file : original.getParentDirectory().findChildFiles(juce::File::findFiles, false))
            if (file != original && file.getFileName() != "Zed.quendel")
                copy = file;
        ASSERT_TRUE(copy.existsAsFile()) << "no copy was made";
        EXPECT_EQ(copy.loadFileAsString(), original.loadFileAsString());
        EXPECT_TRUE(copy.getFileName().endsWith("_0000.quendel")) << copy.getFileName();
        EXPECT_LE(copy.getFileName().getNumBytesAsUTF8(), 255u);
        EXPECT_TRUE(stem.startsWith(copy.getFileNameWithoutExtension().dropLastCharacters(5)))
            << "the copy's name is the original's, cut in whole characters";
        EXPECT_EQ(loader.path, copy.getFullPathName());
        finishScan();

        // Delete: the file is moved aside and its row goes; the copy's row becomes current.
        clickRow(rowOf(stem));
        ASSERT_EQ(table().getSelectedRecord().path, original.getFullPathName());
        press(*browser->deleteButton);
        auto* question = dynamic_cast<ZarnDialogComponent*>(browser->dialog.get());
        ASSERT_NE(question, nullptr);
        press(*question->buttons[1]);
        EXPECT_FALSE(original.exists()) << "the file was not moved aside";
        juce::File retired;
        for (const auto& file : original.getParentDirectory().findChildFiles(juce::File::findFiles, false))
            if (file.getFileName().endsWith(".deleted"))
                retired = file;
        ASSERT_TRUE(retired.existsAsFile());
        EXPECT_TRUE(retired.getFileName().endsWith(".quendel.deleted")) << retired.getFileName();
        EXPECT_LE(retired.getFileName().getNumBytesAsUTF8(), 255u);
        EXPECT_TRUE(
            stem.startsWith(retired.getFileName().upToFirstOccurrenceOf(".quendel.deleted", false, false)));
        EXPECT_FALSE(shownNames().contains(stem)) << "the row goes";
        finishScan();
        EXPECT_FALSE(shownNames().contains(stem)) << "and stays gone";
        browser.reset();
    }
}

TEST(PresetNameBytes, CutsOnlyBetweenCharacters)
{
    struct Case
    {
        const char* text;
        int maxBytes;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"\xc3\xbc\xc3\xbc", 3, "\xc3\xbc"},          // ü ü: the second would be cut
        {"a\xe2\x82\xac", 3, "a"},                    // a €
        {"\xf0\x9f\x8e\xb9z", 4, "\xf0\x9f\x8e\xb9"}, // a 4-byte character
        {"\xf0\x9f\x8e\xb9z", 3, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetFileActions::cutToBytes(juce::String::fromUTF8(c.text), c.maxBytes),
                  juce::String::fromUTF8(c.expected))
            << c.text << " in " << c.maxBytes;
}
