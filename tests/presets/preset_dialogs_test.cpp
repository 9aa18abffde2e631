// The preset and tuning file dialogs, run against a stand-in "zenity" on PATH that records how it
// was started (arguments, working directory) and answers what the test wrote for it.

#include "preset_menu_support.h"

#include "support/ImageHarness.h"
#include "editor/ZarnComponent.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetChooser.h"
#include "processor/api/ZarnConstants.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

using presettest::touch;

namespace
{
// JUCE looks for zenity once per process, at the first dialog: PATH must lead to the stand-in
// before any test runs.
class StubDialogProgram : public ::testing::Environment
{
public:
    void SetUp() override
    {
        bin = std::make_unique<presettest::TemporaryFolder>();
        const auto script = (*bin) / "zenity";
        touch(script, "#!/bin/sh\n"
                      "rec=\"$QUENDEL_DIALOG_RECORD\"\n"
                      "n=$(( $(cat \"$rec/count\" 2>/dev/null || echo 0) + 1 ))\n"
                      "echo $n > \"$rec/count\"\n"
                      "printf '%s\\n' \"$@\" > \"$rec/args.$n\"\n"
                      "pwd > \"$rec/cwd.$n\"\n"
                      "if [ -f \"$rec/delay.$n\" ]; then exec sleep \"$(cat \"$rec/delay.$n\")\"; fi\n"
                      "cat \"$rec/reply.$n\" 2>/dev/null\n"
                      "echo > \"$rec/done.$n\"\n");
        ASSERT_TRUE(script.setExecutePermission(true));
        const auto path = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin");
        setenv("PATH", (bin->get().getFullPathName() + ":" + path).toRawUTF8(), 1);
        unsetenv("KDE_FULL_SESSION");
    }
    void TearDown() override { bin.reset(); }

private:
    std::unique_ptr<presettest::TemporaryFolder> bin;
};

[[maybe_unused]] auto* const stubDialogProgram = ::testing::AddGlobalTestEnvironment(new StubDialogProgram);

bool pumpUntil(const std::function<bool()>& done)
{
    // A hang guard only: the stand-in answers at once.
    const auto giveUp = juce::Time::getMillisecondCounter() + 20000;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

void pumpFor(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}
} // namespace

class PresetDialogs : public presettest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        setenv("QUENDEL_DIALOG_RECORD", record.get().getFullPathName().toRawUTF8(), 1);
        workingDirectory = juce::File::getCurrentWorkingDirectory();
        core->setProgramNameInternal("Startup");
        core->setProgramFullPath({});
    }
    void TearDown() override
    {
        browser.fileChooser.reset();
        workingDirectory.setAsCurrentWorkingDirectory();
        ProcessorFixture::TearDown();
    }

    // What the n-th run of the dialog program should print, or how long it should stay open.
    void answer(int run, const juce::String& reply)
    {
        touch(record / ("reply." + juce::String(run)), reply + "\n");
    }
    void stayOpen(int run) { touch(record / ("delay." + juce::String(run)), "30"); }

    juce::StringArray arguments(int run)
    {
        return juce::StringArray::fromLines(
            (record / ("args." + juce::String(run))).loadFileAsString().trimEnd());
    }
    juce::String startFolder(int run)
    {
        return (record / ("cwd." + juce::String(run))).loadFileAsString().trim();
    }
    bool started(int run) { return (record / ("args." + juce::String(run))).exists(); }
    int runs() { return (record / "count").loadFileAsString().getIntValue(); }

    // Waits until the n-th dialog has answered and its result had time to arrive.
    void waitForAnswer(int run)
    {
        ASSERT_TRUE(pumpUntil([&] { return (record / ("done." + juce::String(run))).exists(); }));
        pumpFor(400); // the chooser looks for its program's end every 100 ms
    }

    static std::string bytesOf(const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        return bytes.getSize() == 0 ? std::string()
                                    : std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
    }

    void expectWorkingDirectoryKept()
    {
        EXPECT_EQ(juce::File::getCurrentWorkingDirectory(), workingDirectory)
            << "the host's working directory";
    }

    presettest::TemporaryFolder record;
    juce::File workingDirectory;
    PresetBrowser browser;
};

TEST_F(PresetDialogs, SaveProposesTheProgramNameInThePresetFolderAndCompletesTheExtension)
{
    answer(1, (presets / "My.Patch").getFullPathName());
    browser.presetSave(*core);
    expectWorkingDirectoryKept();
    waitForAnswer(1);

    EXPECT_EQ(arguments(1),
              juce::StringArray({"--file-selection", "--confirm-overwrite", "--title=Save preset.", "--save",
                                 "--file-filter=*.quendel", "--filename=Startup.quendel"}));
    EXPECT_EQ(startFolder(1), presets.get().getFullPathName());

    const auto written = presets / "My.Patch.quendel";
    presettest::expectPresetFileLayout(written);
    EXPECT_TRUE(written.loadFileAsString().contains("programname=\"My.Patch\""));
    EXPECT_EQ(core->getProgramNameInternal(), "My.Patch");
    EXPECT_EQ(core->getProgramFullPath(), written.getFullPathName()) << "the program is now that file";
    EXPECT_FALSE((presets / "My.Patch").exists());
    expectWorkingDirectoryKept();
}

TEST_F(PresetDialogs, SaveStartsInTheProgramsFolderAndTakesAnyCaseOfTheExtension)
{
    const auto current = touch(presets / "Bass/Deep.quendel");
    core->setProgramFullPath(current.getFullPathName());
    core->setProgramNameInternal("Deep");
    answer(1, (presets / "Bass/Deeper.QUENDEL").getFullPathName());

    browser.presetSave(*core);
    waitForAnswer(1);

    EXPECT_EQ(startFolder(1), (presets / "Bass").getFullPathName());
    EXPECT_TRUE(arguments(1).contains("--filename=Deep.quendel"));
    EXPECT_TRUE((presets / "Bass/Deeper.QUENDEL").existsAsFile());
    EXPECT_EQ(core->getProgramNameInternal(), "Deeper");
}

// The dialog program answers with a path's bytes, which need not be UTF-8: a folder named in
// Latin-1 ("Voila" with a-grave as the one byte E0). The preset is written in that folder, not in
// one whose name the answer was taken to mean in another encoding.
TEST_F(PresetDialogs, SaveIntoAFolderWhoseNameIsNotUtf8LandsInThatFolder)
{
    // One level down: zenity would not list the folder where the dialog starts.
    const std::string folder = presets.get().getFullPathName().toStdString() + "/Sub/Voil\xe0";
    ASSERT_TRUE((presets / "Sub").createDirectory());
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string chosen = folder + "/Latin.quendel";
    answer(1, juce::String(juce::CharPointer_UTF8(chosen.c_str())));

    browser.presetSave(*core);
    waitForAnswer(1);

    struct stat info
    {
    };
    EXPECT_EQ(::stat(chosen.c_str(), &info), 0) << "written in the folder the dialog named";
    EXPECT_EQ(core->getProgramFullPath().toStdString(), chosen) << "the program is now that file";
    EXPECT_EQ(core->getProgramNameInternal(), "Latin");
}

// Two presets whose names differ only in a Latin-1 byte ("A" with e-grave and with e-acute) show
// alike ("A" and U+FFFD). With A\xe8 loaded, the host restores a state saved with A\xe9 (or with
// A\xe8 itself), as a host preset, a session or a VST2 program chunk: the program keeps A\xe8's
// file and takes the state's name and sound. That name cannot tell the twins apart, so Save
// Preset... offers neither: a new name in their folder, under the title that says why. Accepting it
// (as a user pressing Save does) leaves both twins as they were.
TEST_F(PresetDialogs, SaveAfterATwinsStateIsRestoredOffersNeitherTwin)
{
    const std::string folder = presets.get().getFullPathName().toStdString() + "/Bytes";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const juce::File loaded(juce::String(juce::CharPointer_UTF8((folder + "/A\xe8.quendel").c_str())));
    const juce::File twin(juce::String(juce::CharPointer_UTF8((folder + "/A\xe9.quendel").c_str())));
    const auto volumeOf = [this](float value)
    {
        parameter("volume").setValueNotifyingHost(value);
        return core->getCurrentProgramStateInformationAsXml("Bytes");
    };
    ASSERT_TRUE(loaded.replaceWithText(volumeOf(0.125f), false, false, nullptr));
    ASSERT_TRUE(twin.replaceWithText(volumeOf(0.25f), false, false, nullptr));
    const auto loadedBytes = bytesOf(loaded), twinBytes = bytesOf(twin);

    struct Case
    {
        const char* label;
        const juce::File& savedWith;
        bool programChunk; // restored as the current program's state, as a VST2 host recalls a preset
    };
    const Case cases[] = {{"the twin's state", twin, false},
                          {"the twin's program chunk", twin, true},
                          {"its own state", loaded, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(core->loadPresetByFile(c.savedWith, true, false));
        juce::MemoryBlock state;
        core->getStateInformation(state);
        ASSERT_TRUE(core->loadPresetByFile(loaded, true, false));
        if (c.programChunk)
            core->setCurrentProgramStateInformation(state.getData(), (int)state.getSize());
        else
            core->setStateInformation(state.getData(), (int)state.getSize());
        ASSERT_EQ(core->getProgramFullPath(), loaded.getFullPathName())
            << "the file is kept while one is set";

        // zenity could not list the twins in their folder, where the title invites the user to
        // choose the file to replace: JUCE's own chooser, which the host tests open. Saved as the
        // user pressing Save there does.
        const std::string offeredName = "A\xef\xbf\xbd.quendel";
        const auto offer = PresetBrowser::saveOfferFor(*core);
        EXPECT_EQ(offer.file.getFullPathName().toStdString(), folder + "/" + offeredName);
        EXPECT_TRUE(offer.title.contains("could not keep the name of its file")) << offer.title;
        EXPECT_FALSE(offer.desktopDialog);
        browser.saveChosenFile(*core, offer.file);

        EXPECT_EQ(bytesOf(loaded), loadedBytes) << "the loaded twin is not replaced";
        EXPECT_EQ(bytesOf(twin), twinBytes) << "nor the other";
        const juce::File written(juce::String(juce::CharPointer_UTF8((folder + "/" + offeredName).c_str())));
        EXPECT_NE(
            written.loadFileAsString().indexOf(c.savedWith == twin ? "volume=\"0.25" : "volume=\"0.125"), -1)
            << "the sound restored is in the new file";
        written.deleteFile();
    }
}

// A host's state holds the preset's path in UTF-8, with U+FFFD for a byte of its name that was
// not: restored, the path no longer names the preset and may name another file (the one an
// earlier save made of the name as shown). The save dialog then offers no file that exists, and
// its title says that the session could not keep the file's name; a path the state held whole is
// offered as before. Nor is a file offered by a restored path whose file is gone.
TEST_F(PresetDialogs, SaveAfterARestoredPathThatLostItsBytesOffersNoOtherFile)
{
    const std::string root = presets.get().getFullPathName().toStdString();
    const auto original = core->getCurrentProgramStateInformationAsXml("Original");
    struct Case
    {
        const char* label;
        std::string loaded;              // the preset loaded before the state was saved
        std::vector<std::string> others; // other files there when the state is restored
        std::string offeredFolder, offeredName;
        bool lost;
        bool removedFirst = false; // the loaded preset's folder is gone by the time of the restore
    };
    const Case cases[] = {
        {"the restored path names the copy an earlier save made",
         "/Voil\xe0/lone\xe0.quendel",
         {"/Voil\xef\xbf\xbd/lone\xef\xbf\xbd.quendel"},
         "",
         "lone\xef\xbf\xbd.quendel",
         true},
        {"the preset folder holds the name as shown",
         "/Voil\xe0/lone\xe0.quendel",
         {"/lone\xef\xbf\xbd.quendel"},
         "",
         "lone\xef\xbf\xbd_0000.quendel",
         true},
        {"a folder in UTF-8 holds the name as shown",
         "/Voil\xc3\xa0/lone\xe0.quendel",
         {"/Voil\xc3\xa0/lone\xef\xbf\xbd.quendel"},
         "/Voil\xc3\xa0",
         "lone\xef\xbf\xbd_0000.quendel",
         true},
        {"a path held whole", "/Voil\xc3\xa0/Plain.quendel", {}, "/Voil\xc3\xa0", "Plain.quendel", false},
        {"a path whose folder is gone",
         "/Gone/Acid.quendel",
         {"/Acid.quendel"},
         "",
         "Acid_0000.quendel",
         false,
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<std::string> names{c.loaded};
        names.insert(names.end(), c.others.begin(), c.others.end());
        std::vector<juce::File> made;
        for (const auto& relative : names)
        {
            const juce::File file(juce::String(juce::CharPointer_UTF8((root + relative).c_str())));
            ASSERT_TRUE(file.getParentDirectory().createDirectory());
            ASSERT_TRUE(file.replaceWithText(original, false, false, nullptr));
            made.push_back(file);
        }
        ASSERT_TRUE(core->loadPresetByFile(made.front(), true, false));
        juce::MemoryBlock state;
        core->getStateInformation(state);
        if (c.removedFirst)
        {
            ASSERT_TRUE(made.front().getParentDirectory().deleteRecursively());
            made.erase(made.begin());
        }
        core->setProgramFullPath({});
        core->setStateInformation(state.getData(), (int)state.getSize());

        // What the dialog offers, whichever can show the folder.
        const auto offer = PresetBrowser::saveOfferFor(*core);
        EXPECT_EQ(offer.file.getFullPathName().toStdString(), root + c.offeredFolder + "/" + c.offeredName);
        EXPECT_EQ(offer.title.contains("could not keep the name of its file"), c.lost) << offer.title;
        for (const auto& file : made)
            EXPECT_EQ(file.loadFileAsString(), original);
        for (const auto& file : made)
            file.deleteFile();
    }
}

TEST_F(PresetDialogs, CompletedNameOfAnExistingFileIsAskedAgain)
{
    const auto existing = touch(presets / "Pad.quendel", "old");

    struct Case
    {
        const char* name;
        bool confirmed;
    };
    for (const auto& c : {Case{"confirmed", true}, Case{"cancelled", false}})
    {
        SCOPED_TRACE(c.name);
        record.get().deleteRecursively();
        record.get().createDirectory();
        touch(existing, "old");
        core->setProgramNameInternal("Startup");

        answer(1, (presets / "Pad").getFullPathName());
        answer(2, c.confirmed ? existing.getFullPathName() : juce::String());
        browser.presetSave(*core);
        waitForAnswer(1);
        waitForAnswer(2);
        // The second question names the completed file, so the dialog's own overwrite question covers it.
        EXPECT_TRUE(arguments(2).contains("--filename=Pad.quendel")) << arguments(2).joinIntoString(" ");
        EXPECT_TRUE(arguments(2).contains("--confirm-overwrite"));
        EXPECT_EQ(startFolder(2), presets.get().getFullPathName());
        // Cancelling the second question shows that the first answer replaced nothing.
        EXPECT_EQ(existing.loadFileAsString() == "old", !c.confirmed);
        EXPECT_EQ(core->getProgramNameInternal(), c.confirmed ? "Pad" : "Startup");
        expectWorkingDirectoryKept();
    }
}

TEST_F(PresetDialogs, CancelAndFailedWritesChangeNothing)
{
    struct Case
    {
        const char* name;
        juce::String reply;
    };
    const Case cases[] = {
        {"cancelled", {}},
        {"folder that does not exist", "/nonexistent-quendel-folder/inner/Lost"},
        {"a folder in the way", (presets / "Taken").getFullPathName()},
    };
    (presets / "Taken.quendel").createDirectory();

    int run = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++run;
        answer(run, c.reply);
        browser.presetSave(*core);
        waitForAnswer(run);
        EXPECT_EQ(core->getProgramNameInternal(), "Startup");
        EXPECT_EQ(core->getProgramFullPath(), "");
    }
    EXPECT_EQ(presets.get().getNumberOfChildFiles(juce::File::findFiles), 0);
}

// zenity answers "(null)" for a file chosen in a folder whose name is not UTF-8. JUCE made a file of
// the host's working directory of that answer, and Save Preset wrote a whole preset named "(null)"
// there and named the program after it. Such an answer saves and loads nothing in any dialog, and
// the panel says so (JUCE's own chooser then opens: tests/host/save_preset_host_test.cpp).
TEST_F(PresetDialogs, AnAnswerThatNamesNoFileDoesNothingAndSaysSo)
{
    presettest::TemporaryFolder hostFolder;
    hostFolder.get().setAsCurrentWorkingDirectory();
    const auto tun = touch(presets / "Just.tun", "[Tuning]\nnote 60 = 6050\n");
    const auto preset =
        touch(presets / "Seven.quendel", core->getCurrentProgramStateInformationAsXml("Seven"));
    core->setProgramNameInternal("Startup");
    helper().setTuningName("Before");
    juce::Component panel;
    panel.setSize(800, 500);
    browser.programSave.questionOwner = &panel;
    int notSaved = 0;
    browser.onSaved = [&notSaved](bool written) { notSaved += written ? 0 : 1; };

    struct Case
    {
        const char* label;
        std::function<void()> open;
        const char* told;
        bool save;
        const char* reply = "(null)";
    };
    const Case cases[] = {
        {"Save Preset...", [&] { browser.presetSave(*core); }, "No preset was saved", true},
        {"Load Preset...", [&] { browser.presetLoad(*core, false); }, "No preset was loaded", false},
        {"the sequencer's LOAD", [&] { browser.presetLoad(*core, true); }, "No preset was loaded", false},
        {"Load *.tun file...", [&] { browser.scalaTuningLoad(*core); }, "No tuning was loaded", false},
        {"a relative path", [&] { browser.presetSave(*core); }, "No preset was saved", true,
         "Sub/Pad.quendel"},
        {"a home path", [&] { browser.presetLoad(*core, false); }, "No preset was loaded", false,
         "~/Seven.quendel"},
    };
    int run = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto stateBefore = core->getCurrentProgramStateInformationAsXml({});
        ++run;
        answer(run, c.reply);
        c.open();
        waitForAnswer(run);
        // JUCE's own chooser would open now; without a display (the host tests have one) it can't.
        ASSERT_TRUE(pumpUntil([&] { return browser.fileChooser == nullptr; }));
        EXPECT_EQ(runs(), run) << "not the desktop's dialog again";
        EXPECT_EQ(hostFolder.get().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0)
            << "nothing in the host's working directory";
        EXPECT_EQ(presets.get().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2)
            << "nor in the preset folder";
        EXPECT_EQ(core->getCurrentProgramStateInformationAsXml({}), stateBefore) << "the program as it was";
        EXPECT_EQ(core->getProgramNameInternal(), "Startup");
        EXPECT_EQ(core->getProgramFullPath(), "");
        EXPECT_EQ(helper().getTuningName(), "Before");
        EXPECT_EQ(notSaved, c.save ? 1 : 0) << "the preset field says a save did not happen";
        notSaved = 0;
        ASSERT_NE(browser.notice, nullptr);
        EXPECT_EQ(browser.notice->getParentComponent(), &panel);
        EXPECT_TRUE(browser.notice->message.startsWith(c.told)) << browser.notice->message;
        EXPECT_TRUE(browser.notice->message.contains("own file dialog")) << browser.notice->message;
        browser.fileChooser.reset();
        browser.notice.reset();
    }
    workingDirectory.setAsCurrentWorkingDirectory();
    juce::ignoreUnused(tun, preset);
}

TEST_F(PresetDialogs, LoadStartsInThePresetFolderAndLoadsWholeOrStepsOnly)
{
    steps().setNumberOfSteps(7);
    const auto file =
        touch(presets / "Seq/Seven.quendel", core->getCurrentProgramStateInformationAsXml("Seven"));
    steps().setNumberOfSteps(16);
    core->setProgramFullPath(file.getFullPathName());
    core->setProgramNameInternal("Other");

    // Steps only: name and path stay.
    answer(1, file.getFullPathName());
    browser.presetLoad(*core, true);
    expectWorkingDirectoryKept();
    waitForAnswer(1);
    const auto args = arguments(1);
    EXPECT_EQ(args[0], "--file-selection");
    EXPECT_TRUE(args.contains("--title=Please choose a valid preset."));
    EXPECT_TRUE(args.contains("--file-filter=*.quendel"));
    EXPECT_FALSE(args.contains("--save") || args.contains("--confirm-overwrite"));
    EXPECT_EQ(startFolder(1), presets.get().getFullPathName()) << "the preset folder, not the program's";
    EXPECT_EQ(steps().getNumberOfSteps(), 7);
    EXPECT_EQ(core->getProgramNameInternal(), "Other");
    EXPECT_EQ(core->getProgramFullPath(), file.getFullPathName());

    // Whole preset: name and path from the file.
    steps().setNumberOfSteps(16);
    core->setProgramFullPath({});
    answer(2, file.getFullPathName());
    browser.presetLoad(*core, false);
    waitForAnswer(2);
    EXPECT_EQ(steps().getNumberOfSteps(), 7);
    EXPECT_EQ(core->getProgramNameInternal(), "Seven");
    EXPECT_EQ(core->getProgramFullPath(), file.getFullPathName());

    // Cancelled: nothing.
    core->setProgramNameInternal("Kept");
    answer(3, {});
    browser.presetLoad(*core, false);
    waitForAnswer(3);
    EXPECT_EQ(core->getProgramNameInternal(), "Kept");
    expectWorkingDirectoryKept();
}

TEST_F(PresetDialogs, TuningDialogOpensAtTheLastTuningFile)
{
    presettest::TemporaryFolder tunings;
    const auto tun = touch(tunings / "Just.tun", "[Tuning]\nnote 60 = 6050\n");

    answer(1, tun.getFullPathName());
    browser.scalaTuningLoad(*core);
    expectWorkingDirectoryKept();
    waitForAnswer(1);
    EXPECT_EQ(startFolder(1), presets.get().getFullPathName()) << "first use: the preset folder";
    EXPECT_TRUE(arguments(1).contains("--title=Please choose a tun file."));
    EXPECT_TRUE(arguments(1).contains("--file-filter=*.tun"));
    EXPECT_EQ(helper().noteToPitch[60].get(), 60.5f);
    EXPECT_EQ(helper().getTuningName(), "Just.tun");

    answer(2, {});
    browser.scalaTuningLoad(*core);
    waitForAnswer(2);
    EXPECT_EQ(startFolder(2), tunings.get().getFullPathName());
    EXPECT_TRUE(arguments(2).contains("--filename=Just.tun"));
    EXPECT_EQ(helper().noteToPitch[60].get(), 60.5f) << "cancelled: the tuning stays";

    tun.deleteFile();
    answer(3, {});
    browser.scalaTuningLoad(*core);
    waitForAnswer(3);
    EXPECT_EQ(startFolder(3), presets.get().getFullPathName()) << "the last file is gone";
    expectWorkingDirectoryKept();
}

TEST_F(PresetDialogs, AReplacedOrDeletedHolderDeliversNoResult)
{
    const auto file = touch(presets / "Late.quendel", core->getCurrentProgramStateInformationAsXml("Late"));
    core->setProgramNameInternal("Before");

    // A dialog replaced by the next launch of the same holder.
    stayOpen(1);
    browser.presetLoad(*core, false);
    ASSERT_TRUE(pumpUntil([&] { return started(1); }));
    answer(2, {});
    browser.presetLoad(*core, false);
    waitForAnswer(2);
    pumpFor(300);
    EXPECT_EQ(core->getProgramNameInternal(), "Before");

    // A holder that ends while its dialog is open (the editor closing).
    {
        PresetBrowser closing;
        stayOpen(3);
        closing.presetLoad(*core, false);
        ASSERT_TRUE(pumpUntil([&] { return started(3); }));
    }
    pumpFor(300);
    EXPECT_EQ(core->getProgramNameInternal(), "Before");
    EXPECT_EQ(runs(), 3);
    juce::ignoreUnused(file);
}

// The strip and the save icon in the editor's panel, opened the way a host opens the editor.
TEST_F(PresetDialogs, PanelStripNameRefreshSaveIconAndOriginalSize)
{
    core->setProgramNameInternal("Warm Pad");
    std::unique_ptr<ZarnComponent> editor(dynamic_cast<ZarnComponent*>(core->createEditor()));
    ASSERT_NE(editor, nullptr);
    auto& panel = *editor->panel;
    auto& strip = panel.presetComponent;

    EXPECT_EQ(strip.getParentComponent(), &panel);
    EXPECT_EQ(strip.getBounds(), juce::Rectangle<int>(466, 13, 300, 28));
    EXPECT_TRUE(strip.isVisible());
    EXPECT_EQ(strip.chooser.presetName, "Warm Pad");
    EXPECT_EQ(strip.chooser.editor, editor.get());

    // The field is drawn in the theme's caption colour on its mix with the background.
    const auto image = ImageHarness::paintComponent(strip.chooser);
    auto& look = strip.chooser.getLookAndFeel();
    EXPECT_EQ(ImageHarness::pixelAt(image, 2, 2),
              look.findColour(107).interpolatedWith(look.findColour(105), 0.75f));
    EXPECT_GT(ImageHarness::countPixels(image, [&](juce::Colour c) { return c == look.findColour(107); }), 50)
        << "the name is written";

    // The panel's status timer picks up a name changed elsewhere.
    core->setProgramNameInternal("Cold Pad");
    panel.timerCallback();
    EXPECT_EQ(strip.chooser.presetName, "Cold Pad");

    // The save icon opens the save dialog.
    answer(1, (presets / "From Icon").getFullPathName());
    panel.saveButton->setToggleState(true, juce::sendNotificationSync);
    panel.saveButton->setToggleState(false, juce::sendNotificationSync);
    expectWorkingDirectoryKept();
    waitForAnswer(1);
    EXPECT_TRUE(arguments(1).contains("--title=Save preset."));
    EXPECT_TRUE((presets / "From Icon.quendel").existsAsFile());
    EXPECT_EQ(runs(), 1) << "one dialog per press";
    panel.timerCallback();
    EXPECT_EQ(strip.chooser.presetName, "From Icon");

    // "Restore original plug-in size" gives the editor its design size and stores scale 1.
    for (const bool keyboard : {false, true})
    {
        SCOPED_TRACE(keyboard ? "keyboard shown" : "keyboard hidden");
        properties().setProperty(keyboardVisibleProperty, keyboard ? "1" : "0");
        editor->setSize(1788, keyboard ? 1083 : 834);
        PresetChooser::optionsMenuStaticCallback(PresetChooser::restoreSizeId, &strip.chooser);
        EXPECT_EQ(editor->getWidth(), 1192);
        EXPECT_EQ(editor->getHeight(), keyboard ? 722 : 556);
        EXPECT_EQ(storedSetting("scale"), "1.0");
    }
    editor.reset();
}
