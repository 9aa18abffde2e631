// The factory bank's install across starts: a start on a full disk or one killed during the install
// is finished by the next start with room, files that exist are never overwritten, and presets a
// user deleted after a complete install never come back, also in folders of earlier versions; the
// install's record is only ever a file of the preset folder itself.

#include "folder_swap.h"
#include "state_support.h"

#include "processor/api/VerifiedFile.h"
#include "processor/ZarnProperties.h"
#include "support/FileLimits.h"

#include "BinaryData.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bankinstalltest
{
using statetest::ScopedTemporaryHome;

// The bank's preset paths, relative to the preset folder, in the bank's order.
juce::StringArray bankPaths()
{
    juce::StringArray paths;
    auto bank = juce::parseXML(juce::String::createStringFromData(
        BinaryData::factory_ZARNQuendel7_quendelAll, BinaryData::factory_ZARNQuendel7_quendelAllSize));
    if (bank != nullptr)
        for (auto* entry : bank->getChildIterator())
            paths.add(entry->getStringAttribute("path"));
    return paths;
}

// A plug-in folder whose "ZARN-Quendel-7/presets" is the preset folder, so that the preset folder
// can live on a disk of the test's own.
struct PluginFolder
{
    explicit PluginFolder(const juce::File& folder) : root(folder)
    {
        presets = root.getChildFile("ZARN-Quendel-7/presets");
        EXPECT_TRUE(presets.createDirectory().wasOk());
    }
    ZarnPropertiesBase::Setup setup() const
    {
        ZarnPropertiesBase::Setup s;
        s.pluginFolder = root;
        s.bankData = BinaryData::factory_ZARNQuendel7_quendelAll;
        s.bankSize = BinaryData::factory_ZARNQuendel7_quendelAllSize;
        return s;
    }
    juce::File marker() const { return presets.getChildFile(ZarnPropertiesBase::factoryBankMarkerName); }
    juce::String markerText() const
    {
        return marker().existsAsFile() ? marker().loadFileAsString() : "<none>";
    }

    juce::File root;
    juce::File presets;
};

void put(const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(file.replaceWithText(text)) << file.getFullPathName();
}

int presetsInstalled(const juce::File& presets)
{
    int count = 0;
    for (const auto& path : bankPaths())
        count += presets.getChildFile(path).existsAsFile() ? 1 : 0;
    return count;
}

// Every file and folder in the preset folder with its size, hidden ones too.
juce::String everything(const juce::File& presets)
{
    return filelimits::listing(presets).joinIntoString("\n");
}

// As if the file had been left two minutes ago, past the bound for writers whose locks cannot be
// seen.
void makeOld(const juce::File& file)
{
    struct timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= 120;
    times[1] = times[0];
    ASSERT_EQ(::lutimes(file.getFullPathName().toRawUTF8(), times), 0);
}

int temporaryFilesIn(const juce::File& presets)
{
    return presets
        .findChildFiles(juce::File::findFiles, true, juce::String(VerifiedFile::temporaryPrefix) + "*",
                        juce::File::FollowSymlinks::no)
        .size();
}

// A start with room: everything the bank holds is there and recorded as complete.
void expectCompleteInstall(const PluginFolder& folder, const std::string& label)
{
    ZarnProperties properties(folder.setup());
    EXPECT_FALSE(properties.isFactoryBankIncomplete()) << label;
    EXPECT_EQ(presetsInstalled(folder.presets), bankPaths().size()) << label;
    EXPECT_EQ(folder.markerText(), "complete\n") << label;
    EXPECT_EQ(temporaryFilesIn(folder.presets), 0) << label;
}
} // namespace bankinstalltest

namespace bi = bankinstalltest;

// A full disk at the first start: as a file-size limit (anywhere) and as a small tmpfs (where the
// test may mount one), with no room at all and with room for part of the bank. The start says it
// could not install; the next start with room finishes without touching what is there, and a
// preset deleted after that stays deleted.
TEST(FactoryBankInstall, AStartOnAFullDiskIsFinishedByTheNextStartWithRoom)
{
    const auto total = bi::bankPaths().size();
    ASSERT_GT(total, 300);
    struct Case
    {
        const char* name;
        rlim_t fileSizeLimit;  // RLIM_INFINITY: none
        const char* freeBytes; // on a small tmpfs; nullptr: none
    };
    const Case cases[] = {
        {"file-size limit 0", 0, nullptr},
        {"file-size limit 4 KB", 4096, nullptr},
        {"full tmpfs", RLIM_INFINITY, "0"},
        {"tmpfs with 600 KB free", RLIM_INFINITY, "600k"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bi::ScopedTemporaryHome home;
        std::unique_ptr<filelimits::ScopedSmallDisk> disk;
        juce::File reserve, filler;
        if (c.freeBytes != nullptr)
        {
            disk = std::make_unique<filelimits::ScopedSmallDisk>("8m");
            if (!disk->isMounted())
            {
                std::cout << "skipped: no right to mount a small tmpfs here\n";
                continue;
            }
        }
        const bi::PluginFolder folder(disk != nullptr ? disk->get() : home.get().getChildFile("plugin"));
        if (disk != nullptr)
        {
            // A reserve of the free bytes the case leaves, the rest filled up.
            reserve = disk->get().getChildFile("reserve");
            const auto bytes = juce::String(c.freeBytes).getLargeIntValue() * 1024;
            juce::MemoryBlock block((size_t)bytes, true);
            ASSERT_TRUE(reserve.replaceWithData(block.getData(), block.getSize()));
            disk->fill("filler");
            filler = disk->get().getChildFile("filler");
            ASSERT_TRUE(reserve.deleteFile());
        }

        {
            std::unique_ptr<filelimits::ScopedFileSizeLimit> limit;
            if (c.fileSizeLimit != RLIM_INFINITY)
                limit = std::make_unique<filelimits::ScopedFileSizeLimit>(c.fileSizeLimit);
            ZarnProperties properties(folder.setup());
            EXPECT_TRUE(properties.isFactoryBankIncomplete()) << "the start says it could not install";
        }
        const int firstCount = bi::presetsInstalled(folder.presets);
        EXPECT_LT(firstCount, total);
        EXPECT_EQ(bi::temporaryFilesIn(folder.presets), 0) << "a failed write leaves no temporary file";
        if (!folder.marker().exists())
        {
            EXPECT_EQ(bi::everything(folder.presets), "") << "without its record, the install makes nothing";
        }
        else
        {
            EXPECT_EQ(folder.markerText(), "installing\n");
        }

        // What exists stays as it is: a preset of the first start, changed meanwhile by the user.
        juce::File kept;
        for (const auto& path : bi::bankPaths())
            if (folder.presets.getChildFile(path).existsAsFile())
            {
                kept = folder.presets.getChildFile(path);
                bi::put(kept, "mine");
                break;
            }

        if (filler.exists())
        {
            ASSERT_TRUE(filler.deleteFile());
        }
        bi::expectCompleteInstall(folder, c.name);
        if (kept != juce::File())
        {
            EXPECT_EQ(kept.loadFileAsString(), "mine") << "an existing file is never overwritten";
        }

        const auto deleted = folder.presets.getChildFile(bi::bankPaths()[firstCount]);
        ASSERT_TRUE(deleted.deleteFile());
        const auto before = bi::everything(folder.presets);
        {
            ZarnProperties properties(folder.setup());
            EXPECT_FALSE(properties.isFactoryBankIncomplete());
        }
        EXPECT_FALSE(deleted.exists()) << "a preset deleted after a complete install stays deleted";
        EXPECT_EQ(bi::everything(folder.presets), before);
    }
}

// A start killed (SIGKILL) during the install, after so many presets: the next start writes the
// rest. The install runs in a child process that kills itself at that point, as kill -9 would.
TEST(FactoryBankInstall, AStartKilledDuringTheInstallIsFinishedByTheNextStart)
{
    bi::ScopedTemporaryHome home;
    const bi::PluginFolder folder(home.get().getChildFile("plugin"));
    const int killedAfter = 100;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        auto setup = folder.setup();
        setup.afterFactoryPreset = [](int written)
        {
            if (written == killedAfter)
                ::kill(::getpid(), SIGKILL);
        };
        ZarnProperties properties(setup);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed: " << status;

    EXPECT_EQ(bi::presetsInstalled(folder.presets), killedAfter);
    EXPECT_EQ(folder.markerText(), "installing\n");

    bi::expectCompleteInstall(folder, "after the kill");
}

// A start ended in the middle of a preset's write (by a file-size limit, as kill -9 would end it)
// at the last preset of a bank folder; a start soon after wrote that preset while the killed
// write's file was too young to be taken, and got no further. The next start writes only into
// other folders: the killed write's file goes all the same, and one written to a moment ago (a
// writer on another machine, whose lock does not reach here) stays.
TEST(FactoryBankInstall, AKilledWritesFileInABankFolderIsTakenByTheNextInstall)
{
    const auto paths = bi::bankPaths();
    const auto folderOf = [&paths](int i) { return paths[i].upToLastOccurrenceOf("/", false, false); };
    // The last preset of a subfolder that the bank's order does not come back to.
    int last = -1;
    for (int i = paths.size() / 2; i >= 0 && last < 0; --i)
    {
        bool comesBack = folderOf(i).isEmpty();
        for (int j = i + 1; j < paths.size() && !comesBack; ++j)
            comesBack = folderOf(j) == folderOf(i);
        last = comesBack ? -1 : i;
    }
    ASSERT_GT(last, 0);
    ASSERT_TRUE(folderOf(1).isNotEmpty() && folderOf(1) != folderOf(last));

    bi::ScopedTemporaryHome home;
    const bi::PluginFolder folder(home.get().getChildFile("plugin"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::signal(SIGXFSZ, SIG_DFL);
        auto setup = folder.setup();
        setup.afterFactoryPreset = [last](int written)
        {
            const struct rlimit limit
            {
                4096, 4096
            };
            if (written == last)
                ::setrlimit(RLIMIT_FSIZE, &limit);
        };
        ZarnProperties properties(setup);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the write was not cut: " << status;

    const auto killedIn = folder.presets.getChildFile(folderOf(last));
    const auto pattern = juce::String(VerifiedFile::temporaryPrefix) + "*";
    const auto left = killedIn.findChildFiles(juce::File::findFiles, false, pattern);
    ASSERT_EQ(left.size(), 1) << "the killed write leaves its file in " << folderOf(last);
    bi::put(folder.presets.getChildFile(paths[last]), "written by the start soon after");
    bi::makeOld(left.getFirst());
    const auto young = folder.presets.getChildFile(folderOf(1)).getChildFile(pattern.replace("*", "ba5e"));
    bi::put(young, "being written");

    {
        ZarnProperties properties(folder.setup());
        EXPECT_FALSE(properties.isFactoryBankIncomplete());
    }
    EXPECT_EQ(folder.markerText(), "complete\n");
    EXPECT_EQ(bi::presetsInstalled(folder.presets), paths.size());
    EXPECT_FALSE(left.getFirst().exists()) << "the killed write's file is taken";
    EXPECT_TRUE(young.exists()) << "a file written to a moment ago stays";
}

// A bank folder swapped for a link to a folder outside the preset folder at the moment the start
// that finishes the install clears it of killed writes' files (as another process could, between a
// check of the folder and its listing): nothing where the link leads is touched.
TEST(FactoryBankInstall, ABankFolderSwappedForALinkWhileItIsClearedLeavesWhereTheLinkLeadsAlone)
{
    bi::ScopedTemporaryHome home;
    const bi::PluginFolder folder(home.get().getChildFile("plugin"));
    juce::String bankFolder;
    for (const auto& path : bi::bankPaths())
        if (bankFolder.isEmpty() && path.containsChar('/'))
            bankFolder = path.upToFirstOccurrenceOf("/", false, false);
    ASSERT_TRUE(bankFolder.isNotEmpty());

    // An install cut short, which left a killed write's file in a bank folder.
    ASSERT_TRUE(folder.marker().replaceWithText("installing\n", false, false, nullptr));
    const auto inside = folder.presets.getChildFile(bankFolder);
    const auto moved = home.get().getChildFile("moved");
    const auto elsewhere = home.get().getChildFile("elsewhere");
    const auto temporaryName = juce::String(VerifiedFile::temporaryPrefix) + "5e6f";
    for (const auto& f : {inside, elsewhere})
    {
        bi::put(f.getChildFile(temporaryName), "half written");
        bi::makeOld(f.getChildFile(temporaryName));
    }

    folderswap::armAtListing(inside.getFullPathName().toStdString(), moved.getFullPathName().toStdString(),
                             elsewhere.getFullPathName().toStdString());
    {
        ZarnProperties properties(folder.setup());
    }
    folderswap::disarm();

    ASSERT_TRUE(folderswap::hasSwapped()) << "the bank folder was never listed";
    EXPECT_EQ(bi::everything(elsewhere), temporaryName + " 12") << "nothing where the link leads";
    EXPECT_FALSE(moved.getChildFile(temporaryName).exists()) << "the folder opened is cleared";
}

// A bank folder swapped for a link to a folder outside the preset folder while the install writes,
// after the install has looked for links on the way and at the moment a preset's write opens the
// folder (as another process could): nothing is written where the link leads, and nothing there is
// cleared. The folder the preset goes into, and the folder above it.
TEST(FactoryBankInstall, ABankFolderSwappedForALinkWhileTheInstallWritesLeavesWhereTheLinkLeadsAlone)
{
    const auto paths = bi::bankPaths();
    const auto folderOf = [&paths](int i) { return paths[i].upToLastOccurrenceOf("/", false, false); };
    // The first preset of a folder two levels deep that the install comes to after other folders.
    int first = -1;
    for (int i = 2; i < paths.size() && first < 0; ++i)
        first = folderOf(i).containsChar('/') && folderOf(i) != folderOf(i - 1) ? i : -1;
    ASSERT_GT(first, 0);
    const auto bankFolder = folderOf(first);

    struct Case
    {
        const char* name;
        juce::String swapped; // relative to the preset folder
    };
    const Case cases[] = {
        {"the folder the preset goes into", bankFolder},
        {"the folder above it", bankFolder.upToFirstOccurrenceOf("/", false, false)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bi::ScopedTemporaryHome home;
        const bi::PluginFolder folder(home.get().getChildFile("plugin"));
        // A folder of the user's by the bank folder's name, where a write through the link lands, with
        // a killed write's file old enough for a write's clearing to take.
        const auto elsewhere = home.get().getChildFile("elsewhere");
        const auto sameName = elsewhere.getChildFile(bankFolder.fromLastOccurrenceOf("/", false, false));
        const auto temporary = sameName.getChildFile(juce::String(VerifiedFile::temporaryPrefix) + "5e6f");
        bi::put(temporary, "half written");
        bi::makeOld(temporary);
        const auto before = bi::everything(elsewhere);

        const auto swapped = folder.presets.getChildFile(c.swapped).getFullPathName().toStdString();
        const auto linkTarget =
            (c.swapped == bankFolder ? sameName : elsewhere).getFullPathName().toStdString();
        const auto moved = home.get().getChildFile("moved").getFullPathName().toStdString();
        bool armed = false;
        auto setup = folder.setup();
        // After the presets before that folder's first, so after the clearing of killed writes'
        // files that opens every bank folder at the start.
        setup.afterFactoryPreset = [&](int written)
        {
            if (written == first)
            {
                folderswap::armAtOpen(swapped, moved, linkTarget);
                armed = true;
            }
        };
        {
            ZarnProperties properties(setup);
        }
        folderswap::disarm();

        ASSERT_TRUE(armed && folderswap::hasSwapped()) << "the bank folder was never opened for a write";
        EXPECT_EQ(bi::everything(elsewhere), before) << "nothing is written or cleared where the link leads";
    }
}

// Something of the user's in the place of a bank folder when an unfinished install goes on: a link
// (to a folder outside, or to nothing) or a file. It stays as it is, nothing is made or written
// where a link leads, every other preset is installed and the install is complete.
TEST(FactoryBankInstall, WhatStandsInABankFoldersPlaceStaysAndNothingGoesThroughIt)
{
    const auto paths = bi::bankPaths();
    const auto bankFolder = paths[1].upToLastOccurrenceOf("/", false, false);
    ASSERT_TRUE(bankFolder.containsChar('/')) << "a bank folder two levels deep";
    const auto topFolder = bankFolder.upToFirstOccurrenceOf("/", false, false);
    const auto inner = bankFolder.fromLastOccurrenceOf("/", false, false);

    struct Case
    {
        const char* name;
        juce::String inPlaceOf; // relative to the preset folder
        // Makes it, given the folder outside (which holds a folder named as the inner bank folder).
        std::function<bool(const juce::File& place, const juce::File& outside)> make;
    };
    const auto linkTo = [](const juce::String& below)
    {
        return [below](const juce::File& place, const juce::File& outside)
        {
            return ::symlink(outside.getChildFile(below).getFullPathName().toRawUTF8(),
                             place.getFullPathName().toRawUTF8()) == 0;
        };
    };
    const Case cases[] = {
        {"a link to a folder outside, for the folder a preset goes into", bankFolder, linkTo(inner)},
        {"a link to a folder outside, for the folder above it", topFolder, linkTo({})},
        {"a link to nothing", bankFolder, linkTo("nothing")},
        {"a file", bankFolder,
         [](const juce::File& place, const juce::File&) { return place.replaceWithText("mine"); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bi::ScopedTemporaryHome home;
        const bi::PluginFolder folder(home.get().getChildFile("plugin"));
        const auto outside = home.get().getChildFile("elsewhere");
        bi::put(outside.getChildFile(inner).getChildFile("Mine.quendel"), "mine");
        const auto outsideBefore = bi::everything(outside);
        ASSERT_TRUE(folder.marker().replaceWithText("installing\n", false, false, nullptr));
        const auto place = folder.presets.getChildFile(c.inPlaceOf);
        ASSERT_TRUE(place.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE(c.make(place, outside));
        struct stat before
        {
        };
        ASSERT_EQ(::lstat(place.getFullPathName().toRawUTF8(), &before), 0);

        {
            ZarnProperties properties(folder.setup());
            EXPECT_FALSE(properties.isFactoryBankIncomplete());
        }

        struct stat after
        {
        };
        ASSERT_EQ(::lstat(place.getFullPathName().toRawUTF8(), &after), 0);
        EXPECT_TRUE(after.st_ino == before.st_ino && after.st_mode == before.st_mode) << "it stays as it is";
        EXPECT_EQ(bi::everything(outside), outsideBefore) << "nothing goes where a link leads";
        int elsewhereInTheBank = 0;
        for (const auto& path : paths)
            elsewhereInTheBank += path.startsWith(c.inPlaceOf + "/") ? 0 : 1;
        EXPECT_EQ(bi::presetsInstalled(folder.presets), elsewhereInTheBank);
        EXPECT_EQ(folder.markerText(), "complete\n");
    }
}

// Preset folders without the install's record: those of earlier versions, and whatever else is
// there. A folder with subfolders is left alone (a deleted preset cannot be told from one never
// written), unless it holds nothing but the bank's own folders, empty, as an earlier version's
// start on a full disk left it.
TEST(FactoryBankInstall, FoldersWithoutTheRecordOfTheInstall)
{
    const auto paths = bi::bankPaths();
    struct Case
    {
        const char* name;
        std::function<void(const bi::PluginFolder&)> prepare;
        bool installs;
    };
    const auto bankFoldersOnly = [paths](const bi::PluginFolder& folder)
    {
        for (const auto& path : paths)
            ASSERT_TRUE(folder.presets.getChildFile(path).getParentDirectory().createDirectory().wasOk());
    };
    const Case cases[] = {
        {"an earlier version's complete install, one preset deleted",
         [](const bi::PluginFolder& folder)
         {
             {
                 ZarnProperties complete(folder.setup());
             }
             ASSERT_TRUE(folder.marker().deleteFile());
             ASSERT_TRUE(folder.presets.getChildFile(bi::bankPaths()[7]).deleteFile());
         },
         false},
        {"an earlier version's install cut short",
         [paths](const bi::PluginFolder& folder)
         {
             for (int i = 0; i < 102; ++i)
                 bi::put(folder.presets.getChildFile(paths[i]), "x");
         },
         false},
        {"the bank's folders, empty", bankFoldersOnly, true},
        {"the bank's folders, empty, with hidden files",
         [&](const bi::PluginFolder& folder)
         {
             bankFoldersOnly(folder);
             bi::put(folder.presets.getChildFile(".directory"), "[Desktop Entry]");
         },
         true},
        {"the bank's folders, empty, and a folder of the user's",
         [&](const bi::PluginFolder& folder)
         {
             bankFoldersOnly(folder);
             ASSERT_TRUE(folder.presets.getChildFile("Mine").createDirectory().wasOk());
         },
         false},
        {"the bank's folders, empty, and a preset of the user's in one",
         [&](const bi::PluginFolder& folder)
         {
             bankFoldersOnly(folder);
             bi::put(folder.presets.getChildFile(paths[0]).getSiblingFile("Mine.quendel"), "x");
         },
         false},
        {"a folder of the user's",
         [](const bi::PluginFolder& folder)
         { ASSERT_TRUE(folder.presets.getChildFile("Mine").createDirectory().wasOk()); },
         false},
        {"a record of unknown content, no subfolder",
         [](const bi::PluginFolder& folder) { bi::put(folder.marker(), "done"); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bi::ScopedTemporaryHome home;
        const bi::PluginFolder folder(home.get().getChildFile("plugin"));
        c.prepare(folder);
        if (c.installs)
            bi::expectCompleteInstall(folder, c.name);
        else
        {
            const auto before = bi::everything(folder.presets);
            ZarnProperties properties(folder.setup());
            EXPECT_FALSE(properties.isFactoryBankIncomplete());
            EXPECT_EQ(bi::everything(folder.presets), before) << "nothing is written";
        }
    }
}

// Two hosts started at once on a fresh preset folder: each finds the other's files and record
// there, neither overwrites nor reports a failure, and the install ends complete.
TEST(FactoryBankInstall, TwoProcessesStartingAtOnceInstallTheBankOnce)
{
    bi::ScopedTemporaryHome home;
    const bi::PluginFolder folder(home.get().getChildFile("plugin"));
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t children[2] = {};
    for (auto& child : children)
    {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            char byte = 0;
            ::close(go[1]);
            // Both wait until the test lets them go together.
            (void)!::read(go[0], &byte, 1);
            ZarnProperties properties(folder.setup());
            ::_exit(properties.isFactoryBankIncomplete() ? 1 : 0);
        }
    }
    ::close(go[0]);
    ::close(go[1]); // end of file for both: they start
    for (const auto child : children)
    {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a start reported an incomplete install";
    }
    EXPECT_EQ(bi::presetsInstalled(folder.presets), bi::bankPaths().size());
    EXPECT_EQ(folder.markerText(), "complete\n");
    EXPECT_EQ(bi::temporaryFilesIn(folder.presets), 0);
}

// Something at the record's name that is no file of the preset folder itself. The start neither
// writes through it nor replaces it and installs nothing, but says it did not install, as a start
// that could not write its record does; a FIFO or device there is never waited on or read.
TEST(FactoryBankInstall, ARecordThatIsNoFileOfTheFolderIsLeftAsItIsAndReported)
{
    struct Case
    {
        const char* name;
        const char* outsideText; // a file outside the preset folder; nullptr: none
        // Makes the record; false when this machine cannot (no right to make a device).
        std::function<bool(const juce::File& record, const juce::File& outside)> make;
    };
    const auto linkTo = [](const juce::String& target)
    {
        return [target](const juce::File& record, const juce::File& outside)
        {
            const auto path = target.isEmpty() ? outside.getFullPathName() : target;
            return ::symlink(path.toRawUTF8(), record.getFullPathName().toRawUTF8()) == 0;
        };
    };
    const Case cases[] = {
        {"a link to a record outside saying installing", "installing\n", linkTo({})},
        {"a link to a record outside saying complete", "complete\n", linkTo({})},
        {"a link to nothing", nullptr, linkTo({})},
        {"a link to a device", nullptr, linkTo("/dev/zero")},
        {"a FIFO", nullptr,
         [](const juce::File& record, const juce::File&)
         { return ::mkfifo(record.getFullPathName().toRawUTF8(), 0644) == 0; }},
        {"a device", nullptr,
         [](const juce::File& record, const juce::File&)
         { return ::mknod(record.getFullPathName().toRawUTF8(), S_IFCHR | 0644, ::makedev(1, 5)) == 0; }},
        {"a folder", nullptr,
         [](const juce::File& record, const juce::File&) { return record.createDirectory().wasOk(); }},
        {"a file longer than a record", nullptr,
         [](const juce::File& record, const juce::File&)
         { return record.replaceWithText("installing\n" + juce::String::repeatedString(" ", 100)); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bi::ScopedTemporaryHome home;
        const bi::PluginFolder folder(home.get().getChildFile("plugin"));
        const auto outside = home.get().getChildFile("elsewhere/record");
        if (c.outsideText != nullptr)
        {
            ASSERT_TRUE(outside.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE(outside.replaceWithText(c.outsideText, false, false, nullptr));
        }
        if (!c.make(folder.marker(), outside))
        {
            std::cout << "skipped " << c.name << ": " << std::strerror(errno) << "\n";
            continue;
        }
        struct stat before
        {
        };
        ASSERT_EQ(::lstat(folder.marker().getFullPathName().toRawUTF8(), &before), 0);
        const auto listingBefore = bi::everything(folder.presets);

        {
            ZarnProperties properties(folder.setup());
            EXPECT_TRUE(properties.isFactoryBankIncomplete()) << "the start says it did not install";
        }

        struct stat after
        {
        };
        ASSERT_EQ(::lstat(folder.marker().getFullPathName().toRawUTF8(), &after), 0);
        EXPECT_TRUE(after.st_ino == before.st_ino && after.st_mode == before.st_mode)
            << "the record is left as it is";
        EXPECT_EQ(bi::everything(folder.presets), listingBefore) << "nothing is installed";
        if (c.outsideText != nullptr)
        {
            EXPECT_EQ(outside.loadFileAsString(), juce::String(c.outsideText))
                << "nothing is written through the link";
        }
        else
        {
            EXPECT_FALSE(outside.exists()) << "nothing is made where the link leads";
        }
    }
}
