// Preset folders that hold what the preset side must survive: a folder name a shell would run, a
// FIFO where a file is expected, names that differ only in letter case, a name with a line break, a
// preset that is a link to a file of restricted mode; and a rescan that must not take the rows away.

#include "browser_fixture.h"
#include "preset_menu_support.h"

#include "presets/PresetChooser.h"
#include "presets/PresetFavourites.h"
#include "presets/PresetFileActions.h"
#include "presets/TuningFileReader.h"
#include "presets/ZarnDialogComponent.h"
#include "presets/PresetFolderLister.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Runs `action` on this thread. Should it wait for a writer on one of `fifos` (an open() that blocks),
// a writer appears after a while and releases it, so the test ends and reports it instead of hanging.
bool waitedOnFifo(const juce::Array<juce::File>& fifos, const std::function<void()>& action)
{
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    std::thread rescuer(
        [&]
        {
            for (int i = 0; i < 300 && !done.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (!done.load())
            {
                for (const auto& fifo : fifos)
                {
                    // Succeeds only while a reader is waiting in open().
                    const int fd = ::open(fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                    {
                        released = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    action();
    done = true;
    rescuer.join();
    return released.load();
}

juce::File makeFifo(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    EXPECT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0644), 0) << file.getFullPathName();
    return file;
}

// The command names of this process's child processes, zombies included.
juce::StringArray childrenOfThisProcess()
{
    juce::StringArray names;
    const auto self = juce::String((int)::getpid());
    for (const auto& entry : juce::File("/proc").findChildFiles(juce::File::findDirectories, false, "[0-9]*"))
    {
        // "pid (name) state ppid ...": the name may hold blanks and brackets, so it is cut at the last ')'.
        const auto stat = entry.getChildFile("stat").loadFileAsString();
        const auto rest = stat.fromLastOccurrenceOf(")", false, false).trim();
        if (juce::StringArray::fromTokens(rest, " ", "")[1] == self)
            names.add(stat.fromFirstOccurrenceOf("(", false, false).upToLastOccurrenceOf(")", false, false));
    }
    return names;
}

// Restores the working folder and PATH of the test process when it ends.
struct ProcessEnvironment
{
    juce::File workingFolder = juce::File::getCurrentWorkingDirectory();
    juce::String path = juce::SystemStats::getEnvironmentVariable("PATH", {});
    ~ProcessEnvironment()
    {
        workingFolder.setAsCurrentWorkingDirectory();
        ::setenv("PATH", path.toRawUTF8(), 1);
    }
};
} // namespace

class HostileFolders : public BrowserFixture
{
protected:
    juce::File fileAt(const juce::String& relative) { return root.getChildFile(relative); }

    void openBrowser()
    {
        makeBrowser();
        open();
        finishScan();
    }

    void select(const juce::String& name)
    {
        clickRow(rowOf(name));
        ASSERT_EQ(table().getSelectedRecord().name, name);
    }

    void press(juce::Button& button)
    {
        click(button);
        pumpMessages();
    }
};

// "OPEN FOLDER..." hands the folder's path to the file manager as one argument: no shell sees it,
// so a "$(...)" in a folder name is only text, and no child process is left behind.
TEST_F(HostileFolders, OpenFolderStartsTheFileManagerWithoutAShell)
{
    ProcessEnvironment restore;
    const auto evil = root.getChildFile("evil $(touch PWNED) dir");
    ASSERT_TRUE(evil.createDirectory());
    const auto work = root.getChildFile("work");
    const auto bin = root.getChildFile("bin");
    ASSERT_TRUE(work.createDirectory() && bin.createDirectory());
    const auto record = root.getChildFile("opened.txt");

    // A file manager that writes down the arguments it got, one a line.
    const auto fileManager = bin.getChildFile("xdg-open");
    ASSERT_TRUE(fileManager.replaceWithText(
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record.getFullPathName() +
            ".part\"\nmv \"" + record.getFullPathName() + ".part\" \"" + record.getFullPathName() + "\"\n",
        false, false, "\n"));
    ASSERT_TRUE(fileManager.setExecutePermission(true));
    ::setenv("PATH", (bin.getFullPathName() + ":/usr/bin:/bin").toRawUTF8(), 1);
    ASSERT_TRUE(work.setAsCurrentWorkingDirectory());

    browser =
        std::make_unique<ZarnPresetBrowserComponent>(panel, loader, settings, evil.getFullPathName() + "/");
    browser->setBounds(panel.getLocalBounds());
    open();
    finishScan();
    ASSERT_FALSE(browser->openInDesktop) << "no test seam: the launcher every build uses";
    browser->openFolderButton.timerCallback();
    click(browser->openFolderButton);

    for (int i = 0; i < 1000 && !record.existsAsFile(); ++i)
        pumpMessages(10);
    ASSERT_TRUE(record.existsAsFile()) << "the file manager was started";
    EXPECT_EQ(record.loadFileAsString(), evil.getFullPathName() + "\n") << "the path as one argument";
    EXPECT_FALSE(work.getChildFile("PWNED").exists()) << "no shell ran the folder's name";

    // The framework itself may have a child of its own running (it asks gsettings for the theme);
    // none may be left of the launch, neither a shell nor a fork of this process, running or zombie.
    auto children = childrenOfThisProcess();
    children.removeString("gsettings");
    EXPECT_TRUE(children.isEmpty()) << children.joinIntoString(", ");
}

// A FIFO where a preset, a tuning file or the favourites file is expected: nothing waits for a
// writer, and nothing is made of it.
TEST_F(HostileFolders, AFifoIsNeverWaitedFor)
{
    writePreset("Bass/Acid.quendel");
    const auto fifoPreset = makeFifo(fileAt("Bass/Pipe.quendel"));
    openBrowser();
    ASSERT_TRUE(shownNames().contains("Pipe")) << "listed like any file, read as no document";

    const auto favourites = makeFifo(root.getChildFile("favorite.txt"));
    const auto tuning = makeFifo(root.getChildFile("scale.tun"));
    const juce::Array<juce::File> fifos{fifoPreset, favourites, tuning};

    struct Case
    {
        const char* what;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"duplicate of a FIFO preset",
         [&]
         {
             select("Pipe");
             press(*browser->duplicateButton);
         }},
        {"tuning file", [&] { EXPECT_EQ(TuningFileReader::readText(tuning), ""); }},
        {"favourites file", [&] { EXPECT_TRUE(PresetFavourites::readKeys(favourites).isEmpty()); }},
        {"favourites file at a rescan",
         [&]
         {
             browser->readAllPresets(true);
             finishScan();
         }},
        {"metadata save of a FIFO preset",
         [&]
         {
             PresetFileActions::MetadataEdits edits;
             edits.tagsChanged = true;
             edits.tags = "x";
             EXPECT_EQ(PresetFileActions::writeMetadata(fifoPreset, edits),
                       PresetFileActions::WriteResult::missing);
         }},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(waitedOnFifo(fifos, c.action)) << c.what;

    EXPECT_FALSE(fileAt("Bass/Pipe_0000.quendel").exists()) << "no copy of a FIFO";
    EXPECT_EQ(loader.path, fifoPreset.getFullPathName()) << "the selection loaded it; nothing else did";
}

// Three presets whose names differ only in letter case are three presets: the strip shows each
// exactly, and the browser's rows keep them apart.
TEST_F(HostileFolders, NamesThatDifferOnlyInCaseStayApart)
{
    for (auto name : {"Acid", "acid", "ACID"})
        writePreset(juce::String("Bass/") + name + ".quendel");
    openBrowser();
    EXPECT_EQ(shownNames().size(), 3);

    auto core = std::make_unique<ZarnCore>();
    PresetChooser chooser;
    chooser.core = core.get();
    for (auto name : {"ACID", "Acid", "acid", "Acid"})
    {
        core->setProgramNameInternal(name);
        chooser.refreshName();
        EXPECT_EQ(chooser.presetName, name) << "the strip shows the loaded name exactly";
    }
    chooser.core = nullptr;
}

// Two presets whose names differ only in a byte that is not UTF-8 (Latin-1 "A" with e-grave and
// with e-acute) are two rows, each with its own star: read as one shared U+FFFD, they were one name,
// and starring one starred both.
TEST_F(HostileFolders, NamesThatDifferOnlyInBytesThatAreNotUtf8StayApart)
{
    const auto grave = juce::String::fromUTF8("A\xe8"), acute = juce::String::fromUTF8("A\xe9");
    writePreset("Bass/" + grave + ".quendel");
    writePreset("Bass/" + acute + ".quendel");
    writePreset("Bass/Plain.quendel");
    openBrowser();
    ASSERT_GE(rowOf(grave), 0);
    ASSERT_GE(rowOf(acute), 0);
    EXPECT_NE(rowOf(grave), rowOf(acute));
    EXPECT_EQ(table().shownRows[rowOf(grave)].path.toStdString(),
              root.getFullPathName().toStdString() + "/Bass/A\xe8.quendel");

    const auto starOf = [&](const juce::String& name) { return table().shownRows[rowOf(name)].favourite; };
    clickRow(rowOf(acute), PresetCatalogue::favouriteColumn);
    EXPECT_TRUE(starOf(acute));
    EXPECT_FALSE(starOf(grave)) << "the other name keeps no star";
    browser->readAllPresets(true);
    finishScan();
    EXPECT_TRUE(starOf(acute)) << "the star survives the rescan";
    EXPECT_FALSE(starOf(grave));
    EXPECT_EQ(PresetFavourites::readKeys(root.getChildFile("favorite.txt")).size(), 1);
}

// A name that holds a line break: starred and unstarred like any other name, its star survives a
// rescan, and no line of a broken key stays in the favourites file.
TEST_F(HostileFolders, ANameWithALineBreakKeepsItsStar)
{
    writePreset("Bass/Plain.quendel");
    writePreset("Bass/Two\nLines.quendel");
    openBrowser();
    const auto favouritesFile = root.getChildFile("favorite.txt");
    const auto starOf = [&](const juce::String& name) { return table().shownRows[rowOf(name)].favourite; };
    ASSERT_GE(rowOf("Two\nLines"), 0);

    clickRow(rowOf("Two\nLines"), PresetCatalogue::favouriteColumn);
    clickRow(rowOf("Plain"), PresetCatalogue::favouriteColumn);
    const auto stored = PresetFavourites::readKeys(favouritesFile);
    EXPECT_EQ(stored.size(), 2) << stored.joinIntoString("|");

    browser->readAllPresets(true);
    finishScan();
    EXPECT_TRUE(starOf("Two\nLines")) << "the star survives the rescan";
    EXPECT_TRUE(starOf("Plain"));

    clickRow(rowOf("Two\nLines"), PresetCatalogue::favouriteColumn);
    EXPECT_FALSE(starOf("Two\nLines"));
    EXPECT_EQ(PresetFavourites::readKeys(favouritesFile), juce::StringArray("Bass  Plain"))
        << "nothing of the unstarred key is kept";
    browser->readAllPresets(true);
    finishScan();
    EXPECT_FALSE(starOf("Two\nLines"));
    EXPECT_TRUE(starOf("Plain"));
}

// A preset that is a link to a file of mode 0640: saving its metadata writes the file the link
// points at, keeps the link a link and keeps the mode; renaming it renames the link, not its target.
TEST_F(HostileFolders, ALinkedPresetStaysALinkWithItsTargetsMode)
{
    const auto target = root.getChildFile("elsewhere/Real.quendel");
    writePreset("elsewhere/Real.quendel", attributes({{"tags", "old"}}));
    ASSERT_EQ(::chmod(target.getFullPathName().toRawUTF8(), 0640), 0);
    const auto link = fileAt("Bass/Linked.quendel");
    ASSERT_TRUE(link.getParentDirectory().createDirectory());
    ASSERT_TRUE(target.createSymbolicLink(link, false));

    PresetFileActions::MetadataEdits edits;
    edits.tagsChanged = true;
    edits.tags = "new";
    ASSERT_EQ(PresetFileActions::writeMetadata(link, edits), PresetFileActions::WriteResult::written);

    EXPECT_TRUE(link.isSymbolicLink()) << "the link stays a link";
    EXPECT_EQ(link.getLinkedTarget(), target);
    EXPECT_TRUE(target.loadFileAsString().contains("tags=\"new\"")) << "the target holds the new text";
    struct stat info
    {
    };
    ASSERT_EQ(::stat(target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "the mode is kept";
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_TRUE(root.getChildFile("elsewhere").findChildFiles(juce::File::findFiles, false, "*").size() == 1)
        << "no temporary file is left beside the target";

    // Renamed in the browser: the link moves, its target stays where it is.
    openBrowser();
    select("Linked");
    browser->presetNameEditor.setText("Renamed", true);
    press(*browser->saveEditsButton);
    EXPECT_TRUE(fileAt("Bass/Renamed.quendel").isSymbolicLink());
    EXPECT_FALSE(fileAt("Bass/Linked.quendel").exists());
    EXPECT_TRUE(target.existsAsFile());
    EXPECT_EQ(fileAt("Bass/Renamed.quendel").getLinkedTarget(), target);
}

// While a rescan runs the browser keeps its rows and answers; its own file actions change their
// one row and need no rescan.
TEST_F(HostileFolders, RowsStayAndAnswerWhileARescanRuns)
{
    writePreset("Bass/Acid.quendel");
    writePreset("Bass/Deep.quendel");
    writePreset("Lead/Solo.quendel");
    openBrowser();

    browser->readAllPresets(true);
    ASSERT_TRUE(table().isScanPending());
    EXPECT_EQ(shownNames(), juce::StringArray("Acid", "Deep", "Solo")) << "the rows stay while it runs";
    int opened = 0;
    browser->openInDesktop = [&](const juce::File&) { ++opened; };
    browser->openFolderButton.timerCallback();
    click(browser->openFolderButton);
    EXPECT_EQ(opened, 1) << "the buttons answer while it runs";
    clickRow(rowOf("Solo"), PresetCatalogue::favouriteColumn);
    finishScan();
    EXPECT_TRUE(table().shownRows[rowOf("Solo")].favourite) << "a star set meanwhile is not lost";

    // Duplicate and delete: the one row comes and goes at once, no rescan is started.
    select("Deep");
    press(*browser->duplicateButton);
    EXPECT_FALSE(table().isScanPending());
    EXPECT_EQ(shownNames(), juce::StringArray("Acid", "Deep", "Deep_0000", "Solo"));
    EXPECT_EQ(table().getSelectedRecord().name, "Deep_0000");

    press(*browser->deleteButton);
    auto* question = dynamic_cast<ZarnDialogComponent*>(browser->dialog.get());
    ASSERT_NE(question, nullptr);
    press(*question->buttons[1]);
    EXPECT_FALSE(table().isScanPending());
    EXPECT_EQ(shownNames(), juce::StringArray("Acid", "Deep", "Solo"));

    // Stepping and the shared listing know of both without a walk of their own.
    const auto listing = PresetFolderLister::sharedListing(root, "*.quendel");
    juce::StringArray listed;
    for (const auto& file : listing->files)
        listed.add(file.getFileNameWithoutExtension());
    EXPECT_EQ(listed, juce::StringArray("Acid", "Deep", "Solo"));
}
