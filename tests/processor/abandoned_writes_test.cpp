// The temporary files of writes that were killed before their end: a later write into the folder
// (or an instance's start) removes them, never one that another writer, in another process or in
// this one, is still writing.

#include <gtest/gtest.h>

#include "folder_swap.h"
#include "processor/api/VerifiedFile.h"
#include "processor/ZarnProperties.h"
#include "state_support.h"

#include <atomic>
#include <functional>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace abandonedwritestest
{
const juce::MemoryBlock largeContents(8192, true);
constexpr rlim_t heldAfterBytes = 1000;

juce::Array<juce::File> temporariesIn(const juce::File& folder)
{
    return folder.findChildFiles(juce::File::findFilesAndDirectories, false,
                                 juce::String(VerifiedFile::temporaryPrefix) + "*",
                                 juce::File::FollowSymlinks::no);
}

// As if the file had last been written to two minutes ago, past the bound for writers whose
// locks cannot be seen.
void age(const juce::File& file)
{
    struct timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= 120;
    times[1] = times[0];
    ASSERT_EQ(::lutimes(file.getFullPathName().toRawUTF8(), times), 0) << file.getFullPathName();
}

// True when a byte arrives on `fd` within ten seconds.
bool byteArrives(int fd)
{
    struct pollfd waiting
    {
        fd, POLLIN, 0
    };
    char byte = 0;
    return ::poll(&waiting, 1, 10000) == 1 && ::read(fd, &byte, 1) == 1;
}

// The signal handler's view of the test: where it says that the write is held, and where it waits.
int heldNotice = -1;
int releaseWait = -1;
// Only the writer is held: any other thread that crosses the limit meanwhile just fails its write.
thread_local bool isHeldWriter = false;

// A write that crosses the file-size limit gets SIGXFSZ in the writing thread, in the middle of
// the write: the writer stops there, its temporary file open and locked, until it is released.
void holdTheWriter(int)
{
    if (!isHeldWriter)
        return;
    const char byte = 1;
    (void)!::write(heldNotice, &byte, 1);
    char answer = 0;
    while (::read(releaseWait, &answer, 1) < 0 && errno == EINTR)
    {
    }
}

struct Pipe
{
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

// The handler in place and the file-size limit set, while alive.
class ScopedHeldWrites
{
public:
    ScopedHeldWrites(int notice, int wait)
    {
        ::getrlimit(RLIMIT_FSIZE, &previousLimit);
        struct rlimit limit = previousLimit;
        limit.rlim_cur = heldAfterBytes;
        heldNotice = notice;
        releaseWait = wait;
        struct sigaction action
        {
        };
        action.sa_handler = holdTheWriter;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(SIGXFSZ, &action, &previous);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedHeldWrites()
    {
        ::setrlimit(RLIMIT_FSIZE, &previousLimit);
        ::sigaction(SIGXFSZ, &previous, nullptr);
    }

private:
    struct sigaction previous
    {
    };
    struct rlimit previousLimit
    {
    };
};
} // namespace abandonedwritestest

namespace aw = abandonedwritestest;

// Another process writes a preset and is stopped in the middle: its temporary file stays while the
// writer lives, however old it looks. Killed with -9, it leaves the file, and the next write into
// the folder removes it.
TEST(AbandonedWrites, AWriteKilledWithNineLeavesAFileThatTheNextWriteRemoves)
{
    statetest::ScopedTemporaryHome home;
    const auto folder = home.get().getChildFile("Bass");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    aw::Pipe held, release;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        aw::ScopedHeldWrites holding(held.fds[1], release.fds[0]);
        aw::isHeldWriter = true;
        (void)VerifiedFile::write(folder.getChildFile("Deep.quendel"), aw::largeContents);
        ::_exit(0);
    }
    if (!aw::byteArrives(held.fds[0]))
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        FAIL() << "the writer never reached its write";
    }

    auto left = aw::temporariesIn(folder);
    ASSERT_EQ(left.size(), 1);
    const auto temporary = left.getFirst();
    aw::age(temporary);
    EXPECT_TRUE(VerifiedFile::writeText(folder.getChildFile("Other.quendel"), "other"));
    EXPECT_EQ(VerifiedFile::removeAbandonedTemporaries(folder), 0);
    EXPECT_TRUE(temporary.existsAsFile()) << "a file that another process is still writing stays";

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(temporary.existsAsFile()) << "the kill leaves the temporary file";
    EXPECT_FALSE(folder.getChildFile("Deep.quendel").exists());

    EXPECT_TRUE(VerifiedFile::writeText(folder.getChildFile("Other.quendel"), "again"));
    EXPECT_FALSE(temporary.exists()) << "the next write into the folder removes it";
    EXPECT_EQ(aw::temporariesIn(folder).size(), 0);
}

// Another instance in this process, stopped in the middle of its write on another thread: a lock
// that belonged to the process (not to the writer's open file) would let this process's own
// cleaner take the file from under it.
TEST(AbandonedWrites, AFileThatAnotherInstanceOfThisProcessWritesStays)
{
    statetest::ScopedTemporaryHome home;
    const auto folder = home.get();
    aw::Pipe held, release;
    std::atomic<int> writerResult{-1};
    {
        aw::ScopedHeldWrites holding(held.fds[1], release.fds[0]);
        std::thread writer(
            [&]
            {
                aw::isHeldWriter = true;
                writerResult =
                    VerifiedFile::write(folder.getChildFile("Lead.quendel"), aw::largeContents) ? 1 : 0;
            });
        const bool reached = aw::byteArrives(held.fds[0]);
        auto left = aw::temporariesIn(folder);
        if (reached && left.size() == 1)
        {
            aw::age(left.getFirst());
            EXPECT_TRUE(VerifiedFile::writeText(folder.getChildFile("Other.quendel"), "other"));
            EXPECT_TRUE(left.getFirst().existsAsFile())
                << "a file that another instance is still writing stays";
        }
        const char byte = 1;
        EXPECT_EQ(::write(release.fds[1], &byte, 1), 1);
        writer.join();
        ASSERT_TRUE(reached) << "the writer never reached its write";
        ASSERT_EQ(left.size(), 1);
    }
    EXPECT_EQ(writerResult.load(), 0) << "the held write crossed the limit and failed";
    EXPECT_EQ(aw::temporariesIn(folder).size(), 0) << "the failed write removed its own file";
}

// What the cleaner takes and what it leaves, besides files of live writers. Our names are the prefix
// and 1 to 16 lower-case hexadecimal digits; any other name is someone's own file (a preset saved
// as ".quendel-write-mine.quendel" is listed and loads as any other).
TEST(AbandonedWrites, OnlyOldUnheldFilesOfOurNameAreRemoved)
{
    statetest::ScopedTemporaryHome home;
    const auto folder = home.get().getChildFile("presets");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const juce::String prefix = VerifiedFile::temporaryPrefix;
    struct Case
    {
        const char* name;
        std::function<juce::File()> make;
        bool removed;
    };
    const auto file = [&](const juce::String& name, bool old)
    {
        const auto f = folder.getChildFile(name);
        EXPECT_TRUE(f.replaceWithText("half a preset"));
        if (old)
            aw::age(f);
        return f;
    };
    const Case cases[] = {
        {"an old file of ours", [&] { return file(prefix + "0a1b", true); }, true},
        {"an old file of ours, one digit", [&] { return file(prefix + "7", true); }, true},
        {"an old file of ours, 16 digits", [&] { return file(prefix + "fedcba9876543210", true); }, true},
        {"a file of ours written to a moment ago", [&] { return file(prefix + "2c3d", false); }, false},
        {"another hidden file", [&] { return file(".quendel-other", true); }, false},
        {"a user's preset of a name that starts like ours",
         [&] { return file(prefix + "mine.quendel", true); }, false},
        {"a user's preset: our prefix, then y", [&] { return file(prefix + "y.quendel", true); }, false},
        {"a user's preset: our prefix, then hexadecimal digits and an extension",
         [&] { return file(prefix + "0a1b.quendel", true); }, false},
        {"the prefix alone", [&] { return file(prefix, true); }, false},
        {"17 hexadecimal digits", [&] { return file(prefix + "10123456789abcdef", true); }, false},
        {"upper-case hexadecimal digits", [&] { return file(prefix + "0A1B", true); }, false},
        {"a folder of our name",
         [&]
         {
             const auto f = folder.getChildFile(prefix + "d1");
             EXPECT_TRUE(f.createDirectory().wasOk());
             aw::age(f);
             return f;
         },
         false},
        {"a link of our name to an old file",
         [&]
         {
             const auto target = file("target", true);
             const auto f = folder.getChildFile(prefix + "1ee");
             EXPECT_TRUE(target.createSymbolicLink(f, true));
             aw::age(f);
             return f;
         },
         false},
        {"a FIFO of our name",
         [&]
         {
             const auto f = folder.getChildFile(prefix + "f1f0");
             EXPECT_EQ(::mkfifo(f.getFullPathName().toRawUTF8(), 0600), 0);
             aw::age(f);
             return f;
         },
         false},
    };
    std::vector<std::pair<const Case*, juce::File>> made;
    for (const auto& c : cases)
        made.emplace_back(&c, c.make());

    EXPECT_EQ(VerifiedFile::removeAbandonedTemporaries(folder), 3);
    for (const auto& [c, f] : made)
        EXPECT_EQ(!f.exists() && !f.isSymbolicLink(), c->removed) << c->name;
}

// A settings write killed at a start leaves its file beside the settings file, an install killed
// in the preset folder one there: the next instance's start removes both. A user's preset whose
// name starts as ours do stays.
TEST(AbandonedWrites, AnInstancesStartRemovesThemBesideTheSettingsAndInThePresetFolder)
{
    statetest::ScopedTemporaryHome home;
    {
        ZarnProperties first;
    }
    const juce::File presets(ZarnProperties().getDefaultPresetDirectory());
    const auto settingsFolder = home.settingsFile().getParentDirectory();
    juce::Array<juce::File> left, mine;
    for (const auto& folder : {settingsFolder, presets})
    {
        const auto f = folder.getChildFile(juce::String(VerifiedFile::temporaryPrefix) + "5e6f");
        ASSERT_TRUE(f.replaceWithText("half written"));
        aw::age(f);
        left.add(f);
        const auto preset = folder.getChildFile(juce::String(VerifiedFile::temporaryPrefix) + "mine.quendel");
        ASSERT_TRUE(preset.replaceWithText("<zarn/>"));
        aw::age(preset);
        mine.add(preset);
    }
    {
        ZarnProperties next;
    }
    for (const auto& f : left)
        EXPECT_FALSE(f.exists()) << f.getFullPathName();
    for (const auto& f : mine)
        EXPECT_EQ(f.loadFileAsString(), juce::String("<zarn/>")) << f.getFullPathName();
}

// A folder swapped for a link to another folder at the moment its clearing lists it (as another
// process could, between a check and the listing): the clearing stays in the folder it opened,
// and nothing where the link leads is touched.
TEST(AbandonedWrites, AFolderSwappedForALinkWhileItIsClearedLeavesWhereTheLinkLeadsAlone)
{
    struct Case
    {
        const char* name;
        std::function<void(const juce::File& folder)> clear;
    };
    const Case cases[] = {
        {"the folder a write went into", [](const juce::File& folder)
         { EXPECT_TRUE(VerifiedFile::writeText(folder.getChildFile("Other.quendel"), "other")); }},
        {"a folder cleared at a start",
         [](const juce::File& folder) { (void)VerifiedFile::removeAbandonedTemporaries(folder); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        statetest::ScopedTemporaryHome home;
        const auto folder = home.get().getChildFile("Bass");
        const auto moved = home.get().getChildFile("Bass moved");
        const auto elsewhere = home.get().getChildFile("elsewhere");
        const auto temporaryName = juce::String(VerifiedFile::temporaryPrefix) + "5e6f";
        for (const auto& f : {folder, elsewhere})
        {
            ASSERT_TRUE(f.createDirectory().wasOk());
            ASSERT_TRUE(f.getChildFile(temporaryName).replaceWithText("half written"));
            aw::age(f.getChildFile(temporaryName));
        }

        folderswap::armAtListing(folder.getFullPathName().toStdString(),
                                 moved.getFullPathName().toStdString(),
                                 elsewhere.getFullPathName().toStdString());
        c.clear(folder);
        folderswap::disarm();

        ASSERT_TRUE(folderswap::hasSwapped()) << "the folder was never listed";
        EXPECT_TRUE(elsewhere.getChildFile(temporaryName).existsAsFile()) << "nothing where the link leads";
        EXPECT_FALSE(moved.getChildFile(temporaryName).exists()) << "the folder opened is cleared";
    }
}
