// What Save Preset... offers (PresetBrowser::saveOfferFor) for programs made the way the plug-in
// makes them, loaded from files and saved through the dialog's result, without a dialog: a preset
// whose path is not UTF-8 goes to JUCE's own chooser, which the headless tests cannot open (the
// host tests in tests/host open it). The file offered is what a user who presses Save gets.

#include "preset_menu_support.h"

#include "presets/PresetBrowser.h"
#include "presets/PresetChooser.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{
// A file named by a path's bytes.
juce::File fileAtBytes(const std::string& path)
{
    return juce::File(juce::String(juce::CharPointer_UTF8(path.c_str())));
}

std::string contentsOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes.getSize() == 0 ? std::string()
                                : std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}
} // namespace

class SaveOffer : public presettest::ProcessorFixture
{
protected:
    PresetBrowser browser;
};

// A preset whose name holds a lone Latin-1 byte (at its start, in its middle, at its end) shows it
// as U+FFFD; loaded, it is offered by the bytes of its name, in its folder; saved there (as the
// dialog returns it), it is offered again. The dialog is JUCE's own wherever the path is not UTF-8,
// in the name or in the folder, and zenity's where it is.
TEST_F(SaveOffer, APresetLoadedOrSavedIsOfferedByTheBytesOfItsName)
{
    const juce::String r = juce::String::charToString(0xfffd);
    const auto original = core->getCurrentProgramStateInformationAsXml("Original");
    struct Case
    {
        const char* label;
        std::string folder, name;
        juce::String shown;
        bool desktopDialog;
    };
    const Case cases[] = {{"a lone byte at the start", "Bytes", "\xe0lone", r + "lone", false},
                          {"in the middle", "Bytes", "lo\xe0ne", "lo" + r + "ne", false},
                          {"at the end", "Bytes", "lone\xe0", "lone" + r, false},
                          {"a plain name in a folder that is not UTF-8", "Voil\xe0", "Plain", "Plain", false},
                          {"a plain name in a folder in UTF-8", "Voil\xc3\xa0", "Plain", "Plain", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string folder = presets.get().getFullPathName().toStdString() + "/" + c.folder;
        ::mkdir(folder.c_str(), 0755);
        const auto file = fileAtBytes(folder + "/" + c.name + ".quendel");
        ASSERT_TRUE(file.replaceWithText(original, false, false, nullptr));
        ASSERT_TRUE(core->loadPresetByFile(file, true, false));
        ASSERT_EQ(core->getProgramNameInternal(), c.shown);

        for (const auto* when : {"loaded", "saved over"})
        {
            SCOPED_TRACE(when);
            const auto offer = PresetBrowser::saveOfferFor(*core);
            EXPECT_EQ(offer.file.getFullPathName().toStdString(), folder + "/" + c.name + ".quendel");
            EXPECT_EQ(offer.title, "Save preset.");
            EXPECT_EQ(offer.desktopDialog, c.desktopDialog);

            browser.saveChosenFile(*core, offer.file);
            EXPECT_NE(contentsOf(file).find("programname=\"" + c.shown.toStdString() + "\""),
                      std::string::npos)
                << "saved over";
            EXPECT_EQ(fileAtBytes(folder).getNumberOfChildFiles(juce::File::findFiles), 1)
                << "and nothing beside it";
            EXPECT_EQ(core->getProgramFullPath(), file.getFullPathName());
            EXPECT_EQ(core->getProgramNameInternal(), c.shown) << "the name shown stays";
        }
        ASSERT_TRUE(file.deleteFile());
    }
}

// Only the sequencer's steps of another preset: the program keeps its name and file, and so the
// offer of that file by its bytes. A name the host gives it is offered as a new name in the file's
// folder.
TEST_F(SaveOffer, AProgramKeepsItsFileThroughALoadOfStepsOnlyAndNotThroughAHostsName)
{
    const std::string folder = presets.get().getFullPathName().toStdString() + "/Bytes";
    ::mkdir(folder.c_str(), 0755);
    const auto loaded = fileAtBytes(folder + "/lone\xe0.quendel");
    const auto other = fileAtBytes(folder + "/Other.quendel");
    ASSERT_TRUE(loaded.replaceWithText(core->getCurrentProgramStateInformationAsXml("Loaded"), false, false,
                                       nullptr));
    ASSERT_TRUE(
        other.replaceWithText(core->getCurrentProgramStateInformationAsXml("Other"), false, false, nullptr));

    ASSERT_TRUE(core->loadPresetByFile(loaded, true, false));
    ASSERT_TRUE(core->loadPresetByFile(other, true, true));
    EXPECT_EQ(PresetBrowser::saveOfferFor(*core).file, loaded) << "after the steps of another preset";

    core->changeProgramName(0, "Renamed");
    const auto offer = PresetBrowser::saveOfferFor(*core);
    EXPECT_EQ(offer.file.getFullPathName().toStdString(), folder + "/Renamed.quendel") << "named by the host";
    EXPECT_EQ(offer.title, "Save preset.");
    EXPECT_FALSE(offer.desktopDialog) << "zenity would not list the preset loaded there";
}

// A save that is not written (its folder is gone, its file cannot be replaced) leaves the program
// as it was: its name and path, and that the name is its file's. So a loaded preset whose name is
// not UTF-8 is still offered by its bytes, under the plain title, as every save of the program
// names it: Save Preset... and the save icon with a name of the file's, Set as Default Preset with
// the program's own.
TEST_F(SaveOffer, ASaveThatIsNotWrittenLeavesTheProgramAsItWas)
{
    const std::string folder = presets.get().getFullPathName().toStdString() + "/Bytes";
    ::mkdir(folder.c_str(), 0755);
    const auto loaded = fileAtBytes(folder + "/lone\xe0.quendel");
    ASSERT_TRUE(loaded.replaceWithText(core->getCurrentProgramStateInformationAsXml("Loaded"), false, false,
                                       nullptr));
    const auto gone = presets / "Gone";

    PresetChooser chooser;
    chooser.core = core.get();
    std::optional<bool> told;
    browser.onSaved = [&told](bool written) { told = written; };
    const auto keepAnswer = [&told](bool written) { told = written; };

    struct Case
    {
        const char* label;
        std::function<void()> save;
        juce::File notWritten;
    };
    const Case cases[] = {
        {"the dialog's result, in a folder that is gone",
         [&] { browser.saveChosenFile(*core, gone.getChildFile("Other.quendel")); },
         gone.getChildFile("Other.quendel")},
        {"the dialog's result, the loaded file's name in a folder that is gone",
         [&] { browser.saveChosenFile(*core, gone.getChildFile(loaded.getFileName())); },
         gone.getChildFile(loaded.getFileName())},
        {"as Set as Default Preset writes, in a folder that is gone",
         [&] { browser.programSave.save(*core, gone.getChildFile("default.quendel"), {}, keepAnswer); },
         gone.getChildFile("default.quendel")},
        {"Set as Default Preset, where a folder has the default's name",
         [&]
         {
             ASSERT_TRUE((presets / "default.quendel").createDirectory());
             PresetChooser::optionsMenuStaticCallback(PresetChooser::setDefaultPresetId, &chooser);
             told = chooser.notice != PresetChooser::defaultNotSavedNotice;
         },
         presets / "default.quendel"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(core->loadPresetByFile(loaded, true, false));
        const auto before = presettest::ProgramAsSaved::of(*core);
        ASSERT_TRUE(before.nameFromFile);
        told.reset();

        c.save();

        EXPECT_EQ(told, std::optional<bool>(false)) << "told that nothing was written";
        EXPECT_FALSE(c.notWritten.existsAsFile());
        EXPECT_EQ(presettest::ProgramAsSaved::of(*core), before);
        const auto offer = PresetBrowser::saveOfferFor(*core);
        EXPECT_EQ(offer.file.getFullPathName().toStdString(), folder + "/lone\xe0.quendel");
        EXPECT_EQ(offer.title, "Save preset.");
    }
    EXPECT_FALSE(gone.exists());
    chooser.core = nullptr;
}

// zenity (GTK) and kdialog take names as UTF-8: the desktop's dialog only for a path that is UTF-8
// through and through, JUCE's own chooser for any other.
TEST(SaveOfferDialog, TheDesktopDialogOnlyForAPathInUtf8)
{
    struct Case
    {
        const char* label;
        std::string path;
        bool desktopDialog;
    };
    const Case cases[] = {
        {"plain", "/tmp/Presets/Pad.quendel", true},
        {"accents in UTF-8", "/tmp/Voil\xc3\xa0/Caf\xc3\xa9.quendel", true},
        {"U+FFFD's own bytes", "/tmp/Presets/A\xef\xbf\xbd.quendel", true},
        {"a Latin-1 byte in the name", "/tmp/Presets/A\xe8.quendel", false},
        {"a Latin-1 byte in the folder", "/tmp/Voil\xe0/Pad.quendel", false},
        {"a Latin-1 byte further up", "/tmp/Voil\xe0/Bass/Pad.quendel", false},
        {"an overlong null", "/tmp/Presets/a\xc0\x80.quendel", false},
        {"a lone surrogate", "/tmp/Presets/a\xed\xa0\x80.quendel", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetSaveOffer::desktopDialogCanOffer(fileAtBytes(c.path)), c.desktopDialog) << c.label;
}

// zenity leaves a name that is not UTF-8 out of its listing: where the offered file's folder (or
// the folder a dialog starts in) holds one, a title that invites the user to choose a file there
// could not be followed, and JUCE's own chooser opens instead.
TEST(SaveOfferDialog, JucesOwnChooserWhereTheFolderHoldsANameNotInUtf8)
{
    presettest::TemporaryFolder root;
    const std::string base = root.get().getFullPathName().toStdString();
    struct Case
    {
        const char* label;
        std::vector<std::string> names; // made in the folder
        bool desktopDialog;
    };
    const Case cases[] = {
        {"names in UTF-8", {"Pad.quendel", "Caf\xc3\xa9.quendel", "Sub"}, true},
        {"a preset named in Latin-1", {"Pad.quendel", "A\xe8.quendel"}, false},
        {"a subfolder named in Latin-1", {"Pad.quendel", "Voil\xe0"}, false},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto folder = base + "/case" + std::to_string(++n);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        for (const auto& name : c.names)
        {
            if (name.find('.') == std::string::npos)
                ASSERT_EQ(::mkdir((folder + "/" + name).c_str(), 0755), 0);
            else
                ASSERT_TRUE(fileAtBytes(folder + "/" + name).replaceWithText("x"));
        }
        EXPECT_EQ(PresetSaveOffer::desktopDialogCanOffer(fileAtBytes(folder + "/Pad.quendel")),
                  c.desktopDialog)
            << "a file offered there";
        EXPECT_EQ(PresetSaveOffer::desktopDialogCanOffer(fileAtBytes(folder)), c.desktopDialog)
            << "a dialog that starts in the folder";
    }
}
