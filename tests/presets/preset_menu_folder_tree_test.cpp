// The preset folder tree of the preset menu, built from folders on disk and walked as a PopupMenu.

#include "preset_menu_support.h"

#include "presets/PopupMenuPresets.h"
#include "presets/PresetFolderLister.h"
#include "support/FolderPermissions.h"
#include "support/WalkHold.h"

#include <fcntl.h>
#include <sys/stat.h>

using presettest::describe;
using presettest::TemporaryFolder;
using presettest::touch;

namespace
{
struct BuiltTree
{
    juce::PopupMenu menu;
    std::map<int, juce::String> idToPath;
    int dirCounter = 0;
    int itemCounter = 0;
};

BuiltTree build(const juce::File& root, const juce::String& currentPath)
{
    BuiltTree tree;
    PopupMenuPresets::addFilesToMenu(&tree.menu, tree.idToPath, root.getFullPathName(), "quendel",
                                     currentPath, 0, tree.dirCounter, tree.itemCounter);
    return tree;
}
} // namespace

class PresetMenuFolderTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto* name :
             {"Bass 10.quendel", "Bass 2.quendel", "alpha.quendel", "notes.txt", "Old.quendel.deleted",
              "Bass/Sub.quendel", "Bass Extra/Sub/Deep.quendel", "Bass Extra/Lead.quendel"})
            touch(root / name);
        (root / "Empty").createDirectory();
    }

    TemporaryFolder root;
};

TEST_F(PresetMenuFolderTree, FilesBeforeFoldersInNaturalOrderWithTicksOnTheWayToTheCurrentFile)
{
    const auto current = (root / "Bass Extra/Sub/Deep.quendel").getFullPathName();
    const auto tree = build(root.get(), current);

    // Natural order ignoring case; only "*.quendel" files (exact case); empty folders stay, disabled;
    // "Bass" is not ticked although "Bass Extra" starts with its name.
    EXPECT_EQ(describe(tree.menu), "100 alpha\n"
                                   "101 Bass 2\n"
                                   "102 Bass 10\n"
                                   "> Bass\n"
                                   "  103 Sub\n"
                                   "> Bass Extra [x]\n"
                                   "  104 Lead\n"
                                   "  > Sub [x]\n"
                                   "    105 Deep [x]\n"
                                   "> Empty (off)\n");

    const std::map<int, juce::String> expected{
        {100, (root / "alpha.quendel").getFullPathName()},
        {101, (root / "Bass 2.quendel").getFullPathName()},
        {102, (root / "Bass 10.quendel").getFullPathName()},
        {103, (root / "Bass/Sub.quendel").getFullPathName()},
        {104, (root / "Bass Extra/Lead.quendel").getFullPathName()},
        {105, current},
    };
    EXPECT_EQ(tree.idToPath, expected);
    EXPECT_EQ(tree.itemCounter, 6);
    EXPECT_EQ(tree.dirCounter, 5) << "the top folder and its four subfolders";
}

TEST_F(PresetMenuFolderTree, CurrentPathCases)
{
    struct Case
    {
        const char* name;
        juce::String currentPath;
        const char* tickedLines;
    };
    const auto deep = (root / "Bass Extra/Sub/Deep.quendel").getFullPathName();
    const Case cases[] = {
        {"no file: nothing ticked", "", ""},
        {"top-level file", (root / "Bass 2.quendel").getFullPathName(), "101 Bass 2 [x]\n"},
        {"letter case differs: the file, not its folders", deep.toUpperCase(), "    105 Deep [x]\n"},
        {"a file that is not listed ticks its folders only", (root / "Bass/gone.quendel").getFullPathName(),
         "> Bass [x]\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto lines =
            juce::StringArray::fromLines(juce::String(describe(build(root.get(), c.currentPath).menu)));
        juce::String ticked;
        for (auto& line : lines)
            if (line.contains("[x]"))
                ticked << line << "\n";
        EXPECT_EQ(ticked, juce::String(c.tickedLines));
    }
}

TEST(PresetMenuFolderTreeEdges, MissingEmptyAndRelativeFoldersAddNothing)
{
    TemporaryFolder root;
    for (const auto& dir : juce::StringArray{juce::String(), (root / "missing").getFullPathName(),
                                             root.get().getFullPathName(), juce::String("relative/folder")})
    {
        SCOPED_TRACE(dir);
        BuiltTree tree;
        PopupMenuPresets::addFilesToMenu(&tree.menu, tree.idToPath, dir, "quendel", {}, 0, tree.dirCounter,
                                         tree.itemCounter);
        EXPECT_EQ(describe(tree.menu), "");
        EXPECT_TRUE(tree.idToPath.empty());
    }
}

TEST(PresetMenuFolderTreeEdges, LinkCyclesListEveryRealFolderOnce)
{
    TemporaryFolder root;
    touch(root / "A/a.quendel");
    touch(root / "B/Deeper/b.quendel");
    ASSERT_TRUE(root.get().createSymbolicLink(root / "A/Back to top", true));
    ASSERT_TRUE((root / "B").createSymbolicLink(root / "B/Deeper/Loop", true));
    ASSERT_TRUE((root / "A").createSymbolicLink(root / "A/Self", true));

    const auto tree = build(root.get(), {});
    const auto text = juce::String(describe(tree.menu));
    EXPECT_EQ(text.removeCharacters(" "), juce::String(">A\n100a\n>B\n>Deeper\n101b\n")) << text;
    EXPECT_EQ(tree.dirCounter, 4);
}

TEST(PresetMenuFolderTreeEdges, FoldersPastTheLimitShowEmpty)
{
    TemporaryFolder root;
    // The top folder and 1000 subfolders are listed; the 1002nd folder shows without its content.
    for (int i = 0; i <= 1000; ++i)
        (root / juce::String::formatted("f%04d", i)).createDirectory();
    touch(root / "f0999/listed.quendel");
    touch(root / "f1000/hidden.quendel");
    touch(root / "f1000/Inner/hidden too.quendel");

    const auto tree = build(root.get(), {});
    const auto text = describe(tree.menu);
    EXPECT_NE(text.find("> f0999\n  100 listed\n"), std::string::npos);
    EXPECT_NE(text.find("> f1000 (off)\n"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_EQ(text.find("Inner"), std::string::npos);
    EXPECT_EQ(tree.idToPath.size(), 1u);
}

// A tree of more folders than the menu shows is read no further than the limit: the walk opens the
// 1001 folders the menu lists and no other, and the menu is the one a whole walk would give.
TEST(PresetMenuFolderTreeEdges, TheWalkStopsAtTheFolderLimit)
{
    TemporaryFolder root;
    for (int i = 0; i <= 1000; ++i)
        (root / juce::String::formatted("f%04d", i)).createDirectory();
    touch(root / "f0999/listed.quendel");
    for (int i = 0; i < 200; ++i)
        touch(root / juce::String::formatted("f1000/Inner/g%03d/hidden.quendel", i));

    std::string limited;
    {
        WalkHold counter;
        limited = describe(build(root.get(), {}).menu);
        EXPECT_EQ(counter.foldersOpened(), PopupMenuPresets::maxFolders);
    }

    PresetFolderLister::forgetSharedListings();
    ASSERT_EQ(PresetFolderLister::sharedListing(root.get(), "*.quendel")->files.size(), 201);
    EXPECT_EQ(limited, describe(build(root.get(), {}).menu)) << "the menu of the whole listing";
    EXPECT_NE(limited.find("> f1000 (off)\n"), std::string::npos);
}

// The menu never reads the preset folder on the message thread while the plug-in's background walker
// runs: opened before the first listing is there (the walk held before its second folder, as a
// folder holding a link to / would keep it), it shows a disabled entry in place of the presets; the
// menu opened after the walk shows them. A folder that could not be read then (its permissions
// taken away, and given back without a change of time) is in the menu that follows the next walk.
TEST(PresetMenuReading, ShowsReadingWhileTheHeldWalkRunsThenAFolderReadableAgain)
{
    const FolderPermissionsApply permissions; // before the walker starts: it takes the reduced rights
    TemporaryFolder root;
    for (auto* name : {"Bass/Sub.quendel", "Keys/Piano.quendel", "Lead.quendel"})
        touch(root / name);
    const auto keys = root / "Keys";
    ASSERT_EQ(::chmod(keys.getFullPathName().toRawUTF8(), 0), 0);
    // Changed long ago: a listing made now is trusted while no folder changes.
    const struct timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    for (auto* folder : {"", "Bass", "Keys"})
        ASSERT_EQ(::utimensat(AT_FDCWD, (root / folder).getFullPathName().toRawUTF8(), longAgo, 0), 0);

    PresetFolderLister::BackgroundWalks walker;
    {
        WalkHold hold(2);
        const auto reading = describe(build(root.get(), {}).menu);
        EXPECT_EQ(reading, "-1 " + std::string(PopupMenuPresets::readingItemText) + " (off)\n");
        ASSERT_TRUE(hold.waitUntilHeld());
        EXPECT_EQ(hold.foldersOpenedOnTestThread(), 0);
        hold.release();
        PresetFolderLister::waitForBackgroundWalks();
    }
    EXPECT_EQ(describe(build(root.get(), {}).menu), "100 Lead\n"
                                                    "> Bass\n"
                                                    "  101 Sub\n"
                                                    "> Keys (off)\n");

    ASSERT_EQ(::chmod(keys.getFullPathName().toRawUTF8(), 0755), 0);
    build(root.get(), {});
    PresetFolderLister::waitForBackgroundWalks();
    EXPECT_EQ(describe(build(root.get(), {}).menu), "100 Lead\n"
                                                    "> Bass\n"
                                                    "  101 Sub\n"
                                                    "> Keys\n"
                                                    "  102 Piano\n");
}
