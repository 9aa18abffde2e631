// The preset-folder lister: order, links and cycles, and the two processor callers that walk the
// preset folder through it (preset stepping and the default-preset search).

#include "state_support.h"

#include "engine/SynthEngine.h"
#include "presets/PresetFileText.h"
#include "presets/PresetFolderLister.h"
#include "processor/PresetSelector.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"
#include "support/FolderPermissions.h"
#include "support/WalkHold.h"

#include <atomic>
#include <chrono>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

using statetest::RecordingLoader;
using statetest::ScopedTemporaryHome;

namespace
{
// Runs `work` on its own thread and gives up waiting after a generous bound, so a walk that never
// ends fails the test instead of hanging the whole binary.
template <typename Result>
bool finishesWithin(std::chrono::seconds bound, std::function<Result()> work, Result& result)
{
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    std::thread([promise, work] { promise->set_value(work()); }).detach();
    if (future.wait_for(bound) != std::future_status::ready)
        return false;
    result = future.get();
    return true;
}

juce::String relativeNames(const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray names;
    for (auto& f : files)
        names.add(f.getRelativePathFrom(root));
    return names.joinIntoString("|");
}

// "folder[file,file](sub[...])" for a whole tree, relative to `root`.
juce::String describe(const PresetFolderLister::Folder& node)
{
    juce::StringArray files;
    for (auto& f : node.files)
        files.add(f.getFileName());
    juce::String text = node.folder.getFileName() + "[" + files.joinIntoString(",") + "]";
    if (!node.subfolders.empty())
    {
        juce::StringArray subs;
        for (auto& sub : node.subfolders)
            subs.add(describe(sub));
        text << "(" << subs.joinIntoString(" ") << ")";
    }
    return text;
}

// A preset folder holding one preset and a link to a folder outside it, which holds one preset and
// two links to itself. Following links by the path they were reached through never ends here.
class LinkCycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presets = home.defaultPresetFolder();
        outside = home.get().getChildFile("elsewhere");
        ASSERT_TRUE(presets.createDirectory() && outside.createDirectory());
        presets.getChildFile("Inside.quendel").replaceWithText("i");
        outside.getChildFile("Outside.quendel").replaceWithText("o");
        ASSERT_TRUE(outside.createSymbolicLink(presets.getChildFile("Elsewhere"), true));
        ASSERT_TRUE(outside.createSymbolicLink(outside.getChildFile("Again"), true));
        ASSERT_TRUE(outside.createSymbolicLink(outside.getChildFile("And again"), true));
    }

    ScopedTemporaryHome home;
    juce::File presets, outside;
};
} // namespace

TEST_F(LinkCycle, SteppingListsEachRealPresetOnce)
{
    RecordingLoader loader(presets);
    juce::Array<juce::File> list;
    ASSERT_TRUE(finishesWithin<juce::Array<juce::File>>(
        std::chrono::seconds(10), [&loader] { return PresetSelector::getAllPresets(loader); }, list))
        << "the walk through the link cycle does not end";
    EXPECT_EQ(relativeNames(list, presets), "Elsewhere/Outside.quendel|Inside.quendel");

    // Stepping up from nothing visits both and stops at the end.
    juce::StringArray visited;
    for (int i = 0; i < 4; ++i)
    {
        PresetSelector::nextPreset(1, loader);
        visited.addIfNotAlreadyThere(loader.current);
    }
    EXPECT_EQ(visited.size(), 2);
}

TEST_F(LinkCycle, DefaultSearchFindsTheDefaultBehindTheLink)
{
    outside.getChildFile("default.quendel").replaceWithText("d");
    ZarnProperties properties(ZarnPropertiesBase::Setup{});
    juce::String found;
    ASSERT_TRUE(finishesWithin<juce::String>(
        std::chrono::seconds(10), [&properties] { return properties.getDefaultPresetFile(); }, found))
        << "the default search through the link cycle does not end";
    EXPECT_EQ(found, presets.getChildFile("Elsewhere/default.quendel").getFullPathName());
}

TEST(PresetFolderLister, TreeOrderAndLinks)
{
    ScopedTemporaryHome home;
    const auto root = home.get().getChildFile("root");
    for (auto name : {"bass 2.quendel", "Bass 10.quendel", "Bass 1.quendel", "notes.txt", ".hidden.quendel",
                      "Pads/Warm.quendel", "pads 3/x.quendel", "Z/Inner/Deep.quendel", "Empty/readme.txt"})
        root.getChildFile(name).create();
    // A link met before the real folder it points at must not take its place; a link up the tree
    // and one that leads nowhere are left out.
    ASSERT_TRUE(root.getChildFile("Z/Inner").createSymbolicLink(root.getChildFile("A link"), true));
    ASSERT_TRUE(root.createSymbolicLink(root.getChildFile("Pads/Up"), true));
    ASSERT_TRUE(
        root.getChildFile("gone.quendel").createSymbolicLink(root.getChildFile("Dangling.quendel"), true));

    EXPECT_EQ(describe(PresetFolderLister::listTree(root, "*.quendel")),
              "root[.hidden.quendel,Bass 1.quendel,bass 2.quendel,Bass 10.quendel]"
              "(Empty[] Pads[Warm.quendel] pads 3[x.quendel] Z[](Inner[Deep.quendel]))");

    EXPECT_EQ(
        relativeNames(PresetFolderLister::listFilesRecursively(root, "*.quendel"), root),
        ".hidden.quendel|Bass 1.quendel|bass 2.quendel|Bass 10.quendel|pads 3/x.quendel|Pads/Warm.quendel|"
        "Z/Inner/Deep.quendel");

    EXPECT_EQ(relativeNames(PresetFolderLister::listFilesRecursively(root, "*.txt;Warm.*"), root),
              "Empty/readme.txt|notes.txt|Pads/Warm.quendel");
}

TEST(PresetFolderLister, ComparisonIgnoresCaseAndReadsNumbers)
{
    using PresetFolderLister::compareNatural;
    struct Case
    {
        const char *a, *b;
        int sign;
    };
    const Case cases[] = {
        {"/x/Bass 2.quendel", "/y/Bass 10.quendel", -1}, // names only, numbers by value
        {"/x/bass 2.quendel", "/x/BASS 10.quendel", -1},
        {"/x/Lead.quendel", "/x/lead.quendel", -1}, // equal ignoring case: still a fixed order
        {"/x/Lead.quendel", "/x/Lead.quendel", 0},
        {"/x/Pad", "/x/Bass", 1},
    };
    for (const auto& c : cases)
    {
        const int result = compareNatural(juce::File(c.a), juce::File(c.b));
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(-compareNatural(juce::File(c.b), juce::File(c.a)), result) << c.a << " vs " << c.b;
    }
    EXPECT_LT(PresetFolderLister::compareNaturalPaths(juce::File("/a/Z.quendel"), juce::File("/B/A.quendel")),
              0);
}

TEST(PresetFolderLister, WhatIsNotAFolderListsNothing)
{
    ScopedTemporaryHome home;
    const auto file = home.get().getChildFile("plain.quendel");
    file.create();
    for (const auto& root : {file, home.get().getChildFile("missing")})
    {
        const auto tree = PresetFolderLister::listTree(root, "*");
        EXPECT_TRUE(tree.files.isEmpty() && tree.subfolders.empty()) << root.getFullPathName();
        EXPECT_TRUE(PresetFolderLister::listFilesRecursively(root, "*").isEmpty()) << root.getFullPathName();
    }
}

namespace
{
// Sets a folder's modification time, so that a test decides whether a listing counts as made long
// after the folder's last change (or too soon to trust), and whether two changes share one time.
void setModified(const juce::File& folder, const struct timespec& time)
{
    const struct timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.getFullPathName().toRawUTF8(), times, 0), 0);
}

struct timespec secondsFromNow(int seconds)
{
    struct timespec time
    {
    };
    ::clock_gettime(CLOCK_REALTIME, &time);
    time.tv_sec += seconds;
    return time;
}

juce::String listedNames(const PresetFolderLister::Listing& listing)
{
    return relativeNames(listing.files, listing.root);
}
} // namespace

// The shared listing is walked again only when a folder changed, and the plug-in's own file actions
// change it in place.
TEST(PresetFolderLister, SharedListingFollowsChangedFoldersOnly)
{
    ScopedTemporaryHome home;
    const auto root = home.get().getChildFile("shared");
    for (auto name : {"A/One.quendel", "A/Two.quendel", "B/Deep/Three.quendel"})
        root.getChildFile(name).create();
    const auto longAgo = secondsFromNow(-3600);
    for (auto folder : {"", "A", "B", "B/Deep"})
        setModified(root.getChildFile(folder), longAgo);

    const auto first = PresetFolderLister::sharedListing(root, "*.quendel");
    EXPECT_EQ(listedNames(*first), "A/One.quendel|A/Two.quendel|B/Deep/Three.quendel");
    EXPECT_EQ(PresetFolderLister::sharedListing(root, "*.quendel"), first) << "nothing changed: no walk";

    // A file that appears in a nested folder changes that folder's time: a new walk sees it.
    root.getChildFile("B/Deep/Four.quendel").create();
    const auto second = PresetFolderLister::sharedListing(root, "*.quendel");
    EXPECT_NE(second, first);
    EXPECT_EQ(listedNames(*second), "A/One.quendel|A/Two.quendel|B/Deep/Four.quendel|B/Deep/Three.quendel");
    EXPECT_EQ(listedNames(*first), "A/One.quendel|A/Two.quendel|B/Deep/Three.quendel")
        << "a listing handed out never changes";

    // The plug-in's own actions: the listing takes each change in place and needs no walk after it.
    setModified(root.getChildFile("A"), longAgo);
    setModified(root.getChildFile("B/Deep"), longAgo);
    const auto settled = PresetFolderLister::sharedListing(root, "*.quendel");
    ASSERT_TRUE(root.getChildFile("A/Two.quendel").moveFileTo(root.getChildFile("A/Zwei.quendel")));
    PresetFolderLister::fileRenamed(root.getChildFile("A/Two.quendel"), root.getChildFile("A/Zwei.quendel"));
    root.getChildFile("A/One_0000.quendel").create();
    PresetFolderLister::fileAdded(root.getChildFile("A/One_0000.quendel"));
    ASSERT_TRUE(
        root.getChildFile("B/Deep/Four.quendel").moveFileTo(root.getChildFile("B/Deep/Four.deleted")));
    PresetFolderLister::fileRenamed(root.getChildFile("B/Deep/Four.quendel"),
                                    root.getChildFile("B/Deep/Four.deleted"));
    const auto updated = PresetFolderLister::sharedListing(root, "*.quendel");
    EXPECT_NE(updated, settled);
    EXPECT_EQ(listedNames(*updated), "A/One.quendel|A/One_0000.quendel|A/Zwei.quendel|B/Deep/Three.quendel");
    EXPECT_EQ(PresetFolderLister::sharedListing(root, "*.quendel"), updated) << "no walk after own actions";
    EXPECT_EQ(describe(updated->tree), describe(PresetFolderLister::listTree(root, "*.quendel")));

    // A folder replaced by another of the same name and time is still a change.
    const auto moved = root.getChildFile("Old");
    ASSERT_TRUE(root.getChildFile("B").moveFileTo(moved));
    ASSERT_TRUE(root.getChildFile("B").createDirectory());
    root.getChildFile("B/New.quendel").create();
    setModified(root.getChildFile("B"), longAgo);
    setModified(root, longAgo);
    EXPECT_EQ(listedNames(*PresetFolderLister::sharedListing(root, "*.quendel")),
              "A/One.quendel|A/One_0000.quendel|A/Zwei.quendel|B/New.quendel|Old/Deep/Three.quendel");
}

// The plug-in's own file actions change a listing in place by the file's path: names that differ
// only in a byte that is not UTF-8 are different entries there too. (Read as one U+FFFD, removing
// "A\xe9" removed "A\xe8" as well, and adding it back found it listed already.)
TEST(PresetFolderLister, OwnChangesTellNamesThatDifferInAByteThatIsNotUtf8Apart)
{
    ScopedTemporaryHome home;
    const auto root = home.get().getChildFile("bytes");
    const auto grave = root.getChildFile(juce::String::fromUTF8("A/A\xe8.quendel"));
    const auto acute = root.getChildFile(juce::String::fromUTF8("A/A\xe9.quendel"));
    for (const auto& file : {grave, acute, root.getChildFile("A/B.quendel")})
        ASSERT_TRUE(file.create().wasOk());
    for (auto folder : {"", "A"})
        setModified(root.getChildFile(folder), secondsFromNow(-3600));
    const auto bytesListed = [&]
    {
        std::vector<std::string> names;
        for (const auto& file : PresetFolderLister::sharedListing(root, "*.quendel")->files)
            names.push_back(file.getRelativePathFrom(root).toStdString());
        return names;
    };
    const std::vector<std::string> all{"A/A\xe8.quendel", "A/A\xe9.quendel", "A/B.quendel"};
    ASSERT_EQ(bytesListed(), all);

    WalkHold counter;
    ASSERT_TRUE(acute.deleteFile());
    PresetFolderLister::fileRemoved(acute);
    EXPECT_EQ(bytesListed(), std::vector<std::string>({"A/A\xe8.quendel", "A/B.quendel"}));
    ASSERT_TRUE(acute.create().wasOk());
    PresetFolderLister::fileAdded(acute);
    EXPECT_EQ(bytesListed(), all);
    EXPECT_EQ(counter.foldersOpened(), 0) << "no walk after own actions";
}

// A folder changed so shortly before a walk that a further change could keep its time is not
// trusted: the next use walks again.
TEST(PresetFolderLister, SharedListingDistrustsAFolderChangedJustBefore)
{
    ScopedTemporaryHome home;
    const auto root = home.get().getChildFile("recent");
    root.getChildFile("A/One.quendel").create();
    setModified(root, secondsFromNow(-3600));
    const auto justNow = secondsFromNow(0);
    setModified(root.getChildFile("A"), justNow);

    const auto first = PresetFolderLister::sharedListing(root, "*.quendel");
    EXPECT_TRUE(first->recent);
    // Made within the same clock tick: the folder's time stays as it was.
    root.getChildFile("A/Two.quendel").create();
    setModified(root.getChildFile("A"), justNow);
    EXPECT_EQ(listedNames(*PresetFolderLister::sharedListing(root, "*.quendel")),
              "A/One.quendel|A/Two.quendel");
}

// The shared listing is read on the message thread and on the browser's worker thread while the
// plug-in's own file actions change it: every reader gets a whole listing, before or after a change.
TEST(PresetFolderLister, SharedListingIsSharedAcrossThreads)
{
    ScopedTemporaryHome home;
    const auto root = home.get().getChildFile("threads");
    for (int i = 0; i < 20; ++i)
        root.getChildFile("A/Preset " + juce::String(i) + ".quendel").create();
    const auto coming = root.getChildFile("A/Coming.quendel");

    std::atomic<bool> stop{false};
    std::atomic<int> wrongSizes{0};
    const auto reader = [&]
    {
        while (!stop.load())
        {
            const auto listing = PresetFolderLister::sharedListing(root, "*.quendel");
            const auto size = listing->files.size();
            if ((size != 20 && size != 21) || (int)listing->tree.subfolders.at(0).files.size() != size)
                ++wrongSizes;
        }
    };
    std::thread first(reader), second(reader);
    for (int round = 0; round < 200; ++round)
    {
        coming.create();
        PresetFolderLister::fileAdded(coming);
        coming.deleteFile();
        PresetFolderLister::fileRemoved(coming);
    }
    stop = true;
    first.join();
    second.join();
    EXPECT_EQ(wrongSizes.load(), 0);
    EXPECT_EQ(PresetFolderLister::sharedListing(root, "*.quendel")->files.size(), 20);
}

namespace
{
// Steps once the preset folder's first listing is there: a step asked before it returns false and
// leaves the walk to the background walker.
void stepWhenListed(int delta, RecordingLoader& loader)
{
    if (!PresetSelector::nextPreset(delta, loader))
    {
        PresetFolderLister::waitForBackgroundWalks();
        ASSERT_TRUE(PresetSelector::nextPreset(delta, loader));
    }
}
} // namespace

// After a change outside the plug-in, stepping uses the last whole listing while the background
// walker walks the folder again, held here before its third folder: no folder is read on the
// message thread, a current preset the old listing lacks is placed where it belongs, and a preset
// the plug-in itself adds meanwhile is in the new listing, which the steps after the walk use.
TEST(PresetFolderLister, HeldWalkLeavesSteppingOnTheLastListing)
{
    ScopedTemporaryHome home;
    const auto root = home.get().getChildFile("held");
    for (auto name : {"A/1.quendel", "A/3.quendel", "A/5.quendel", "B/7.quendel"})
        root.getChildFile(name).create();
    const auto longAgo = secondsFromNow(-3600);
    for (auto folder : {"", "A", "B"})
        setModified(root.getChildFile(folder), longAgo);
    const auto preset = [&](const char* name) { return root.getChildFile(name).getFullPathName(); };

    PresetFolderLister::BackgroundWalks walker;
    RecordingLoader loader(root);
    loader.current = preset("A/1.quendel");
    stepWhenListed(1, loader);
    ASSERT_EQ(loader.current, preset("A/3.quendel")) << "the first step, once the folder is listed";

    // Another program adds 4; the next step starts the walk, which is held before folder B.
    root.getChildFile("A/4.quendel").create();
    WalkHold hold(3);
    PresetSelector::nextPreset(1, loader);
    EXPECT_EQ(loader.current, preset("A/5.quendel")) << "the last listing, without 4";
    ASSERT_TRUE(hold.waitUntilHeld());
    EXPECT_EQ(hold.foldersOpenedOnTestThread(), 0) << "no folder is read on the message thread";

    const std::pair<const char*, int> steps[] = {{"A/4.quendel", 1}, {"A/4.quendel", -1}, {"A/3.quendel", 1}};
    const char* expected[] = {"A/5.quendel", "A/3.quendel", "A/5.quendel"};
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        loader.current = preset(steps[i].first);
        PresetSelector::nextPreset(steps[i].second, loader);
        EXPECT_EQ(loader.current, preset(expected[i]))
            << "from " << steps[i].first << " by " << steps[i].second;
    }

    // Another program removes 5: the last listing still holds it, and the step passes it over.
    ASSERT_TRUE(root.getChildFile("A/5.quendel").deleteFile());
    loader.current = preset("A/4.quendel");
    PresetSelector::nextPreset(1, loader);
    EXPECT_EQ(loader.current, preset("B/7.quendel"));

    // The plug-in's own copy, made after the held walk read folder A.
    root.getChildFile("A/2.quendel").create();
    PresetFolderLister::fileAdded(root.getChildFile("A/2.quendel"));
    hold.release();
    PresetFolderLister::waitForBackgroundWalks();

    loader.current = preset("A/1.quendel");
    for (auto next : {"A/2.quendel", "A/3.quendel", "A/4.quendel"})
    {
        PresetSelector::nextPreset(1, loader);
        EXPECT_EQ(loader.current, preset(next));
    }
    // A listing made so soon after a change is walked once more; the hold watches until it ends.
    PresetFolderLister::waitForBackgroundWalks();
    EXPECT_EQ(hold.foldersOpenedOnTestThread(), 0);
}

// The plug-in is destroyed while its background walk is held before the second folder: the walk
// is asked to stop and opens no further folder, so the destruction does not wait for a whole walk.
TEST(PresetFolderLister, HeldWalkStopsWhenThePluginIsDestroyed)
{
    ScopedTemporaryHome home;
    auto core = std::make_unique<ZarnCore>();
    const juce::File presets(core->getDefaultPresetDirectory());
    ASSERT_GT(presets.findChildFiles(juce::File::findDirectories, false).size(), 2) << "the factory bank";
    PresetSelector::nextPreset(1, *core);
    PresetFolderLister::waitForBackgroundWalks();

    presets.getChildFile("From elsewhere.quendel").create();
    WalkHold hold(2);
    PresetSelector::nextPreset(1, *core);
    ASSERT_TRUE(hold.waitUntilHeld());

    core.reset();
    EXPECT_TRUE(hold.wasAskedToStop());
    EXPECT_EQ(hold.foldersOpened(), 2) << "the walk stopped where it was held";
    EXPECT_EQ(hold.foldersOpenedOnTestThread(), 0);
}

// A preset the plug-in writes (the save dialog, "Set as Default Preset") joins the shared listing
// at once, without a walk.
TEST(PresetFolderLister, WrittenPresetJoinsTheListingWithoutAWalk)
{
    ScopedTemporaryHome home;
    const auto root = home.get().getChildFile("written");
    root.getChildFile("A/One.quendel").create();
    for (auto folder : {"", "A"})
        setModified(root.getChildFile(folder), secondsFromNow(-3600));
    EXPECT_EQ(listedNames(*PresetFolderLister::sharedListing(root, "*.quendel")), "A/One.quendel");

    WalkHold counter;
    ASSERT_TRUE(PresetFileText::write(root.getChildFile("A/Two.quendel"), "<zarn/>"));
    EXPECT_EQ(listedNames(*PresetFolderLister::sharedListing(root, "*.quendel")),
              "A/One.quendel|A/Two.quendel");
    EXPECT_EQ(counter.foldersOpened(), 0);
}

// A folder that could not be read while the folder was walked (its permissions taken away, then
// given back, which changes no modification time) is read again by the walk the next step starts:
// stepping reaches its presets without a reload.
TEST(PresetFolderLister, FolderUnreadableDuringAWalkIsSteppedIntoOnceReadable)
{
    ScopedTemporaryHome home;
    const FolderPermissionsApply permissions; // before the walker starts: it takes the reduced rights
    const auto root = home.get().getChildFile("unreadable");
    for (auto name : {"A/1.quendel", "B/2.quendel", "C/3.quendel"})
        root.getChildFile(name).create();
    const auto blocked = root.getChildFile("B");
    ASSERT_EQ(::chmod(blocked.getFullPathName().toRawUTF8(), 0), 0);
    for (auto folder : {"", "A", "B", "C"})
        setModified(root.getChildFile(folder), secondsFromNow(-3600));
    const auto preset = [&](const char* name) { return root.getChildFile(name).getFullPathName(); };

    PresetFolderLister::BackgroundWalks walker;
    RecordingLoader loader(root);
    loader.current = preset("A/1.quendel");
    stepWhenListed(1, loader);
    EXPECT_EQ(loader.current, preset("C/3.quendel")) << "B cannot be read";

    ASSERT_EQ(::chmod(blocked.getFullPathName().toRawUTF8(), 0755), 0);
    // The step after the permissions came back starts the walk; the one after it reads its listing.
    loader.current = preset("A/1.quendel");
    stepWhenListed(1, loader);
    PresetFolderLister::waitForBackgroundWalks();
    loader.current = preset("A/1.quendel");
    stepWhenListed(1, loader);
    EXPECT_EQ(loader.current, preset("B/2.quendel"));
}

// Before the preset folder's first listing exists, a step reads no folder on the calling thread: it
// returns at once, leaving the walk to the background walker (held here before its second folder),
// and the arrow that asked steps once that walk has shared its listing. A held walk stands for one
// that lasts, like a preset folder holding a link to /.
TEST(PresetFolderLister, StepBeforeTheFirstListingWaitsForTheHeldWalk)
{
    ScopedTemporaryHome home;
    auto core = std::make_unique<ZarnCore>();
    const juce::File presets(core->getDefaultPresetDirectory());
    const auto listed = PresetFolderLister::listFilesRecursively(presets, "*.quendel");
    ASSERT_GT(listed.size(), 2) << "the factory bank";
    PresetFolderLister::waitForBackgroundWalks();
    PresetFolderLister::forgetSharedListings();

    WalkHold hold(2);
    RecordingLoader loader(presets);
    EXPECT_FALSE(PresetSelector::nextPreset(1, loader));
    EXPECT_TRUE(loader.loads.isEmpty());
    ASSERT_TRUE(hold.waitUntilHeld());

    // The arrow of the plug-in: its request stays until the listing is there.
    auto& engine = core->getSynthEngine();
    core->setProgramFullPath({});
    if (auto* up = core->getParams().getParameter(paramPresetUp))
        up->setValueNotifyingHost(1.0f);
    engine.timerCallback();
    engine.timerCallback();
    EXPECT_EQ(core->getProgramFullPath(), juce::String()) << "nothing to step through yet";
    EXPECT_EQ(hold.foldersOpenedOnTestThread(), 0) << "no folder is read on the message thread";

    hold.release();
    PresetFolderLister::waitForBackgroundWalks();
    engine.timerCallback();
    EXPECT_EQ(core->getProgramFullPath(), listed.getFirst().getFullPathName()) << "the step, once listed";
    EXPECT_TRUE(PresetSelector::nextPreset(1, loader));
    EXPECT_EQ(loader.current, listed.getFirst().getFullPathName());
    PresetFolderLister::waitForBackgroundWalks();
    EXPECT_EQ(hold.foldersOpenedOnTestThread(), 0);
}

// A MIDI program change before the preset folder's first listing exists: the message thread reads no
// folder, and the program is loaded once the held background walk has shared its listing.
TEST(PresetFolderLister, ProgramChangeBeforeTheFirstListingLoadsAfterTheHeldWalk)
{
    ScopedTemporaryHome home;
    auto core = std::make_unique<ZarnCore>();
    const auto listed =
        PresetFolderLister::listFilesRecursively(juce::File(core->getDefaultPresetDirectory()), "*.quendel");
    ASSERT_GT(listed.size(), 2) << "the factory bank";
    PresetFolderLister::waitForBackgroundWalks();
    PresetFolderLister::forgetSharedListings();

    WalkHold hold(2);
    core->prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> audio(2, 64);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::programChange(1, 2), 0);
    core->processBlock(audio, midi);
    // The program change reaches the message thread as a message, which starts the walk: the
    // loop runs until the walk is held (a loaded machine may take longer than any fixed time, and
    // a wait that stops the loop would never see it). The bound only keeps a broken build from
    // hanging.
    auto* messages = juce::MessageManager::getInstance();
    for (int round = 0; round < 600 && !hold.isHeld(); ++round)
        messages->runDispatchLoopUntil(100);
    ASSERT_TRUE(hold.isHeld());
    EXPECT_EQ(core->getProgramFullPath(), juce::String()) << "nothing to select from yet";

    hold.release();
    PresetFolderLister::waitForBackgroundWalks();
    // The bound only keeps a broken build from hanging.
    for (int round = 0; round < 100 && core->getProgramFullPath().isEmpty(); ++round)
        messages->runDispatchLoopUntil(100);
    EXPECT_EQ(core->getProgramFullPath(), listed[2].getFullPathName());
    EXPECT_EQ(hold.foldersOpenedOnTestThread(), 0);
    core->releaseResources();
    PresetFolderLister::waitForBackgroundWalks();
}
