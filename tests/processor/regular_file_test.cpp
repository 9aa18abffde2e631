// Reading and rewriting the user's files: only regular files are read, never waiting on a FIFO and
// never reading a device without end; a copy and a rewrite keep what the file was.

#include "state_support.h"

#include "processor/api/RegularFile.h"
#include "processor/api/VerifiedFile.h"
#include "support/FileLimits.h"

#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using statetest::ScopedTemporaryHome;

namespace
{
// Returns the permission and set-id/sticky bits of what the path leads to, since stat follows
// links; a failed stat is recorded as a test failure and yields 0 from the zeroed struct.
mode_t modeOf(const juce::File& file)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    // The 07777 mask drops the file-type bits, so the result compares directly with octal modes
    // such as 0640.
    return info.st_mode & 07777;
}
} // namespace

TEST(RegularFile, OnlyRegularFilesAreRead)
{
    ScopedTemporaryHome home;
    const auto dir = home.get();
    const auto plain = dir.getChildFile("plain.txt");
    ASSERT_TRUE(plain.replaceWithText("0123456789"));
    const auto fifo = dir.getChildFile("pipe.quendel");
    // A FIFO with no writer: a blocking open for reading would wait forever, so this case hangs
    // rather than fails if the reader opens before it checks the type.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto toZero = dir.getChildFile("zero.tun");
    // /dev/zero never ends, and it is reached through a link with an ordinary preset extension, so
    // the check must judge what the link leads to, not the name or the link.
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(toZero, false));
    const auto toPlain = dir.getChildFile("link.txt");
    ASSERT_TRUE(plain.createSymbolicLink(toPlain, false));
    const auto dangling = dir.getChildFile("dangling.txt");
    ASSERT_TRUE(dir.getChildFile("gone").createSymbolicLink(dangling, false));
    const auto loop = dir.getChildFile("loop.txt");
    // A link to itself cannot be resolved, and it is expected to count as missing, the same as a
    // dangling link.
    ASSERT_TRUE(loop.createSymbolicLink(loop, false));

    using RegularFile::Check;
    struct Case
    {
        juce::File file;
        Check check;
        bool readable;
    };
    // Only the plain file and the link to it are regular; a dangling link, the self-link and a
    // default-constructed File are missing rather than not regular.
    const Case cases[] = {
        {plain, Check::regular, true},      {toPlain, Check::regular, true},
        {dir, Check::notRegular, false},    {fifo, Check::notRegular, false},
        {toZero, Check::notRegular, false}, {dangling, Check::missing, false},
        {loop, Check::missing, false},      {juce::File(), Check::missing, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(RegularFile::check(c.file), c.check) << c.file.getFullPathName();
        // The cap of 1000 is far above the 10-byte file, so here readability depends on the kind
        // of file alone.
        EXPECT_EQ(RegularFile::readText(c.file, 1000).has_value(), c.readable) << c.file.getFullPathName();
    }
    EXPECT_EQ(RegularFile::readText(toPlain, 1000).value_or("?"), "0123456789");

    // The cap: a file of exactly the cap is read, one byte more is not.
    EXPECT_TRUE(RegularFile::readBytes(plain, 10).has_value());
    EXPECT_FALSE(RegularFile::readBytes(plain, 9).has_value());
}

TEST(RegularFile, CopyKeepsTheModeAndReplacesNothing)
{
    ScopedTemporaryHome home;
    const auto dir = home.get();
    const auto original = dir.getChildFile("Acid.quendel");
    ASSERT_TRUE(original.replaceWithText("<zarn/>"));
    // 0640 differs from the mode a fresh file usually gets from the umask, so a copy made with
    // default permissions fails the check below.
    ASSERT_EQ(::chmod(original.getFullPathName().toRawUTF8(), 0640), 0);

    const auto copy = dir.getChildFile("Acid_0000.quendel");
    ASSERT_TRUE(RegularFile::copyTo(original, copy, 1000));
    EXPECT_EQ(copy.loadFileAsString(), "<zarn/>");
    EXPECT_EQ(modeOf(copy), 0640u);

    // Something at the target stays as it is; a source that is no regular file or too large makes
    // no copy at all.
    ASSERT_TRUE(copy.replaceWithText("other"));
    // The target now exists, so copyTo refuses; the unchanged "other" shows it was not overwritten
    // either.
    EXPECT_FALSE(RegularFile::copyTo(original, copy, 1000));
    EXPECT_EQ(copy.loadFileAsString(), "other");
    const auto fifo = dir.getChildFile("pipe.quendel");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto fromFifo = dir.getChildFile("pipe copy.quendel");
    EXPECT_FALSE(RegularFile::copyTo(fifo, fromFifo, 1000));
    EXPECT_FALSE(fromFifo.exists());
    const auto tooLarge = dir.getChildFile("large copy.quendel");
    // "<zarn/>" is 7 bytes, over the cap of 3, so no copy may be started.
    EXPECT_FALSE(RegularFile::copyTo(original, tooLarge, 3));
    EXPECT_FALSE(tooLarge.exists());
}

TEST(RegularFile, ReplacingWritesThroughLinksAndKeepsModeAndOwner)
{
    ScopedTemporaryHome home;
    const auto dir = home.get();
    const auto target = dir.getChildFile("store/Real.quendel");
    ASSERT_TRUE(target.getParentDirectory().createDirectory());
    ASSERT_TRUE(target.replaceWithText("old"));
    ASSERT_EQ(::chmod(target.getFullPathName().toRawUTF8(), 0604), 0);
    // A chain of two links, the second one relative.
    const auto first = dir.getChildFile("first.quendel");
    const auto second = dir.getChildFile("second.quendel");
    // A relative link target, resolved against the link's own folder, so the write must resolve it
    // that way rather than from the working directory.
    ASSERT_EQ(::symlink("store/Real.quendel", first.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE(first.createSymbolicLink(second, false));

    const juce::String text("new text");
    // Writing through second has to follow two hops to reach store/Real.quendel.
    ASSERT_TRUE(RegularFile::replaceContents(second, text.toRawUTF8(), text.getNumBytesAsUTF8()));
    EXPECT_EQ(target.loadFileAsString(), text);
    // Both links must remain links: the replacement lands at the final target and is not put in
    // place of a link.
    EXPECT_TRUE(first.isSymbolicLink() && second.isSymbolicLink());
    // The mode 0604 survives, so a replacement file cannot simply keep the mode the umask gives a
    // new file.
    EXPECT_EQ(modeOf(target), 0604u);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_gid, ::getgid());
    // Real.quendel is the only entry left in store, so any sibling used while writing is gone
    // afterwards.
    EXPECT_EQ(target.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file is left";

    // Nothing to replace: no file, a folder, a FIFO.
    const auto fifo = dir.getChildFile("pipe.quendel");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0644), 0);
    for (const auto& file : {dir.getChildFile("missing.quendel"), dir, fifo})
        EXPECT_FALSE(RegularFile::replaceContents(file, "x", 1)) << file.getFullPathName();
    EXPECT_FALSE(dir.getChildFile("missing.quendel").exists());
}

TEST(VerifiedFile, WritesTheWholeFileOrLeavesTheOldOne)
{
    ScopedTemporaryHome home;
    const auto dir = home.get();
    // 1000 bytes of text, so a 512-byte limit cuts the write part way and a 1-byte limit stops it
    // almost at once.
    const juce::String text = juce::String::repeatedString("0123456789", 100);
    const auto old = dir.getChildFile("old.quendel");
    ASSERT_TRUE(old.replaceWithText("old"));

    struct Case
    {
        const char* what;
        juce::File target;
        // The limit is emplaced only when positive, so 0 leaves the process limit as it was.
        rlim_t sizeLimit; // 0: none
        bool createOnly;
        bool written;
    };
    const Case cases[] = {
        {"replaced", old, 0, false, true},
        {"new file", dir.getChildFile("new.quendel"), 0, false, true},
        {"cut by the file-size limit", old, 512, false, false},
        {"not even begun", old, 1, false, false},
        {"into a missing folder", dir.getChildFile("no/such/file"), 0, false, false},
        {"over a folder", dir.getChildFile("folder"), 0, false, false},
        {"create only, over a file", old, 0, true, false},
    };
    ASSERT_TRUE(dir.getChildFile("folder").createDirectory());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A previous case may have replaced old with the long text, so each case starts from "old"
        // again.
        ASSERT_TRUE(old.replaceWithText("old"));
        const auto before = c.target.existsAsFile() ? c.target.loadFileAsString() : juce::String("<none>");
        bool written = false;
        {
            std::optional<filelimits::ScopedFileSizeLimit> limit;
            if (c.sizeLimit > 0)
                limit.emplace(c.sizeLimit);
            VerifiedFile::Options options;
            options.replaceExisting = !c.createOnly;
            written = VerifiedFile::writeText(c.target, text, options);
        }
        EXPECT_EQ(written, c.written);
        if (c.written)
            EXPECT_EQ(c.target.loadFileAsString(), text);
        else
            EXPECT_EQ(c.target.existsAsFile() ? c.target.loadFileAsString() : juce::String("<none>"), before);
        // The search is recursive, so a temporary left in any subfolder also fails the case.
        for (const auto& file : dir.findChildFiles(juce::File::findFiles, true, ".quendel-write-*"))
            ADD_FAILURE() << "temporary file left: " << file.getFullPathName();
    }
    // The umask can only be read by setting it, so it is set to 0 and restored at once.
    const auto mask = ::umask(0);
    ::umask(mask);
    // A new file's mode follows the umask, e.g. 0666 & ~022 is 0644.
    EXPECT_EQ(modeOf(dir.getChildFile("new.quendel")), 0666u & ~mask) << "a new file's mode is the umask's";
}

TEST(VerifiedFile, LinksAreWrittenThroughUnlessOnlyCreatingOrNotFollowing)
{
    ScopedTemporaryHome home;
    const auto dir = home.get();
    const auto dangling = dir.getChildFile("dangling.txt");
    // The target is relative to the link's folder; made is created next, so the link leads to a
    // file that does not exist in a folder that does.
    ASSERT_EQ(::symlink("made/through.txt", dangling.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE(dir.getChildFile("made").createDirectory());

    // Create only: a dangling link counts as something there, and nothing is made through it.
    VerifiedFile::Options createOnly;
    createOnly.replaceExisting = false;
    // With replaceExisting false, even a dangling link counts as an existing entry.
    EXPECT_FALSE(VerifiedFile::writeText(dangling, "x", createOnly));
    EXPECT_FALSE(dir.getChildFile("made/through.txt").exists());

    // Replacing: the file the link leads to is made, and the link stays.
    ASSERT_TRUE(VerifiedFile::writeText(dangling, "through"));
    EXPECT_TRUE(dangling.isSymbolicLink());
    EXPECT_EQ(dir.getChildFile("made/through.txt").loadFileAsString(), "through");

    // Not following: the link is neither written through nor replaced.
    VerifiedFile::Options inPlace;
    inPlace.followLinks = false;
    EXPECT_FALSE(VerifiedFile::writeText(dangling, "in place", inPlace));
    // Refusing to write a link in place reports EINVAL in errno.
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(dangling.isSymbolicLink());
    EXPECT_EQ(dir.getChildFile("made/through.txt").loadFileAsString(), "through");
}

TEST(VerifiedFile, AFullDiskLeavesTheOldFile)
{
    const filelimits::ScopedSmallDisk disk;
    // Mounting a tmpfs needs privileges the test may lack, hence the skip rather than a failure.
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a small tmpfs here";
    const auto file = disk.get().getChildFile("Acid.quendel");
    ASSERT_TRUE(VerifiedFile::writeText(file, "old"));
    // After filling, 20000 bytes cannot fit; the listing taken now lets the test see that the
    // failed write leaves no new entry behind.
    disk.fill();
    const auto before = filelimits::listing(disk.get());
    EXPECT_FALSE(VerifiedFile::writeText(file, juce::String::repeatedString("x", 20000)));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(file.loadFileAsString(), "old");
    EXPECT_EQ(filelimits::listing(disk.get()), before);
}
