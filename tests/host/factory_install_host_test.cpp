#include <gtest/gtest.h>

#include "support/FileLimits.h"
#include "support/HostProcess.h"

#include <csignal>
#include <sys/time.h>
#include <unistd.h>

// The factory bank's install through the built plug-ins, as a host's first start meets it: killed
// during the install (the host process ends on a file-size limit in the middle of a preset's
// write, as kill -9 would end it), or on a full disk; the next start with room finishes it and
// removes what the killed write left. A preset deleted after that stays deleted.
namespace factoryinstallhosttest
{
struct InstallTarget
{
    const char* label;
    juce::File file;
};

std::vector<InstallTarget> installTargets()
{
    return {{"VST3", hostprocess::builtVst3Bundle()}, {"VST2", hostprocess::builtVst2Library()}};
}

// The host's "info" (an instance created and closed) with HOME at `home`; `limits` are shell
// ulimit settings for the host's process.
hostprocess::Result startInstance(const juce::File& plugin, const juce::File& home,
                                  const juce::String& limits = {})
{
    const juce::String script = "ulimit -c 0; " + limits + " HOME=\"$1\" exec \"$2\" info \"$3\"";
    return hostprocess::runProgram(juce::File("/bin/sh"), {"-c", script, "sh", home.getFullPathName(),
                                                           hostprocess::hostExecutable().getFullPathName(),
                                                           plugin.getFullPathName()});
}

juce::File presetFolderIn(const juce::File& home)
{
    return home.getChildFile(".nivomark/ZARN-Quendel-7/presets");
}

int presetCount(const juce::File& home)
{
    return presetFolderIn(home)
        .findChildFiles(juce::File::findFiles, true, "*.quendel", juce::File::FollowSymlinks::no)
        .size();
}

juce::Array<juce::File> temporaryFiles(const juce::File& home)
{
    return presetFolderIn(home).findChildFiles(juce::File::findFiles, true, ".quendel-write-*",
                                               juce::File::FollowSymlinks::no);
}

juce::String marker(const juce::File& home)
{
    const auto file = presetFolderIn(home).getChildFile(".quendel-factory-bank");
    return file.existsAsFile() ? file.loadFileAsString() : "<none>";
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

// The next start with room: the whole bank there, recorded as complete, nothing half-written left;
// then a preset deleted by the user stays deleted at the start after.
void expectTheNextStartsFinish(const InstallTarget& d, const juce::File& home)
{
    const auto r = startInstance(d.file, home);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(presetCount(home), 359);
    EXPECT_EQ(marker(home), "complete\n");
    EXPECT_EQ(temporaryFiles(home).size(), 0) << "the killed write's file is removed";

    const auto deleted = presetFolderIn(home).getChildFile("default.quendel");
    ASSERT_TRUE(deleted.deleteFile());
    const auto again = startInstance(d.file, home);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_FALSE(deleted.exists()) << "a deleted factory preset came back";
    EXPECT_EQ(presetCount(home), 358);
}
} // namespace factoryinstallhosttest

namespace fi = factoryinstallhosttest;

TEST(FactoryInstallHost, AStartKilledDuringTheInstallIsFinishedByTheNext)
{
    for (const auto& d : fi::installTargets())
    {
        SCOPED_TRACE(d.label);
        const auto home = juce::File::createTempFile("quendel-install-home");
        ASSERT_TRUE(home.createDirectory().wasOk());

        // Each preset is some 17 KB: the first preset's write crosses the shell's 16 blocks of 512
        // bytes, and the kernel ends the host there.
        const auto killed = fi::startInstance(d.file, home, "ulimit -f 16;");
        ASSERT_EQ(killed.exitCode, 128 + SIGXFSZ) << killed.output;
        EXPECT_EQ(fi::marker(home), "installing\n");
        EXPECT_EQ(fi::presetCount(home), 0);
        const auto left = fi::temporaryFiles(home);
        ASSERT_EQ(left.size(), 1) << "the killed write leaves its temporary file";
        fi::makeOld(left.getFirst());

        fi::expectTheNextStartsFinish(d, home);
        home.deleteRecursively(false);
    }
}

TEST(FactoryInstallHost, AStartOnAFullDiskIsFinishedByTheNextWithRoom)
{
    for (const auto& d : fi::installTargets())
    {
        SCOPED_TRACE(d.label);
        const filelimits::ScopedSmallDisk disk("12m");
        if (!disk.isMounted())
            GTEST_SKIP() << "no right to mount a small tmpfs here";
        // Room for the settings and a few dozen presets.
        const auto reserve = disk.get().getChildFile("reserve");
        juce::MemoryBlock room(600 * 1024, true);
        ASSERT_TRUE(reserve.replaceWithData(room.getData(), room.getSize()));
        disk.fill("filler");
        ASSERT_TRUE(reserve.deleteFile());
        const auto home = disk.get().getChildFile("home");
        ASSERT_TRUE(home.createDirectory().wasOk());

        const auto full = fi::startInstance(d.file, home);
        ASSERT_EQ(full.exitCode, 0) << full.output;
        EXPECT_GT(fi::presetCount(home), 0);
        EXPECT_LT(fi::presetCount(home), 359);
        EXPECT_EQ(fi::marker(home), "installing\n");

        ASSERT_TRUE(disk.get().getChildFile("filler").deleteFile());
        fi::expectTheNextStartsFinish(d, home);
    }
}

// A record that is a link to a file outside the preset folder (a folder synced by hand, say): the
// start through the built plug-in installs nothing, writes nothing through the link and leaves it.
TEST(FactoryInstallHost, ARecordThatLinksOutOfThePresetFolderIsLeftAlone)
{
    for (const auto& d : fi::installTargets())
    {
        SCOPED_TRACE(d.label);
        const auto home = juce::File::createTempFile("quendel-install-home");
        const auto presets = fi::presetFolderIn(home);
        ASSERT_TRUE(presets.createDirectory().wasOk());
        const auto outside = home.getChildFile("synced/record");
        ASSERT_TRUE(outside.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE(outside.replaceWithText("installing\n", false, false, nullptr));
        const auto record = presets.getChildFile(".quendel-factory-bank");
        ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(), record.getFullPathName().toRawUTF8()), 0);

        const auto r = fi::startInstance(d.file, home);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(outside.loadFileAsString(), juce::String("installing\n"));
        EXPECT_TRUE(record.isSymbolicLink());
        EXPECT_EQ(fi::presetCount(home), 0);
        home.deleteRecursively(false);
    }
}

// What killed writes left, and a user's presets whose names start as the temporary files' do, at
// the start that finishes an install: beside the settings, at the top of the preset folder and in a
// bank folder. The plug-in's own files go; the user's presets stay as they were.
TEST(FactoryInstallHost, AStartRemovesOnlyThePluginsOwnTemporaryFiles)
{
    for (const auto& d : fi::installTargets())
    {
        SCOPED_TRACE(d.label);
        const auto home = juce::File::createTempFile("quendel-install-home");
        ASSERT_TRUE(home.createDirectory().wasOk());
        const auto first = fi::startInstance(d.file, home);
        ASSERT_EQ(first.exitCode, 0) << first.output;
        const auto presets = fi::presetFolderIn(home);
        const auto bankFolders =
            presets.findChildFiles(juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no);
        ASSERT_FALSE(bankFolders.isEmpty());
        ASSERT_TRUE(presets.getChildFile(".quendel-factory-bank")
                        .replaceWithText("installing\n", false, false, nullptr));

        const auto preset = presets.getChildFile("default.quendel").loadFileAsString();
        ASSERT_TRUE(preset.isNotEmpty());
        juce::Array<juce::File> ours, mine;
        for (const auto& folder : {home.getChildFile(".nivomark"), presets, bankFolders.getFirst()})
        {
            const auto abandoned = folder.getChildFile(".quendel-write-5e6f");
            ASSERT_TRUE(abandoned.replaceWithText("half written"));
            fi::makeOld(abandoned);
            ours.add(abandoned);
            for (const auto* name : {".quendel-write-mine.quendel", ".quendel-write-y.quendel"})
            {
                const auto user = folder.getChildFile(name);
                ASSERT_TRUE(user.replaceWithText(preset));
                fi::makeOld(user);
                mine.add(user);
            }
        }

        const auto r = fi::startInstance(d.file, home);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(fi::marker(home), "complete\n");
        for (const auto& f : ours)
            EXPECT_FALSE(f.exists()) << f.getFullPathName();
        for (const auto& f : mine)
            EXPECT_TRUE(f.existsAsFile() && f.loadFileAsString() == preset) << f.getFullPathName();
        home.deleteRecursively(false);
    }
}
