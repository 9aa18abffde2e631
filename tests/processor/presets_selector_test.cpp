// Preset stepping and program change over the naturally sorted preset list.

#include "state_support.h"

#include "processor/PresetSelector.h"

#include <set>

using statetest::RecordingLoader;

namespace
{
class PresetStepping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile("quendel-presets");
        for (auto name : {"A/Bass 10.quendel", "A/Bass 2.quendel", "A/Bass 1.quendel", "B/Lead.quendel",
                          "B/notes.txt", "B/Deeper/Arp.quendel", "Top.quendel"})
        {
            folder.getChildFile(name).create();
        }
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::StringArray relativeNames(const juce::Array<juce::File>& files) const
    {
        juce::StringArray names;
        for (auto& f : files)
            names.add(f.getRelativePathFrom(folder));
        return names;
    }

    juce::File folder;
};
} // namespace

TEST_F(PresetStepping, OneFlatListInNaturalOrder)
{
    RecordingLoader loader(folder);
    EXPECT_EQ(relativeNames(PresetSelector::getAllPresets(loader)).joinIntoString("|"),
              "A/Bass 1.quendel|A/Bass 2.quendel|A/Bass "
              "10.quendel|B/Deeper/Arp.quendel|B/Lead.quendel|Top.quendel");
}

TEST_F(PresetStepping, StepsWithoutWrapping)
{
    RecordingLoader loader(folder);
    const auto list = PresetSelector::getAllPresets(loader);

    // No current preset: up loads the first, down does nothing.
    PresetSelector::nextPreset(-1, loader);
    EXPECT_TRUE(loader.loads.isEmpty());
    PresetSelector::nextPreset(1, loader);
    ASSERT_EQ(loader.loads.size(), 1);
    EXPECT_EQ(loader.loads.getLast(), list.getFirst());

    // The first preset: down does nothing.
    PresetSelector::nextPreset(-1, loader);
    EXPECT_EQ(loader.loads.size(), 1);

    // The last of folder A is followed by the first of folder B.
    loader.current = folder.getChildFile("A/Bass 10.quendel").getFullPathName();
    PresetSelector::nextPreset(1, loader);
    EXPECT_EQ(loader.loads.getLast(), folder.getChildFile("B/Deeper/Arp.quendel"));

    // The last preset: up does nothing.
    loader.current = list.getLast().getFullPathName();
    const auto loadsBefore = loader.loads.size();
    PresetSelector::nextPreset(1, loader);
    EXPECT_EQ(loader.loads.size(), loadsBefore);
}

// A preset that cannot be read loads nothing, so the program stays where it was: a step passes over
// it to the next one that loads, in either direction, instead of trying it again at every step.
TEST_F(PresetStepping, StepsPassOverPresetsThatCannotBeRead)
{
    RecordingLoader loader(folder);
    loader.unreadable = {folder.getChildFile("A/Bass 2.quendel"), folder.getChildFile("A/Bass 10.quendel")};

    struct Case
    {
        const char* from;
        int delta;
        const char* to; // null: stays
    };
    const Case cases[] = {
        {"A/Bass 1.quendel", 1, "B/Deeper/Arp.quendel"},
        {"B/Deeper/Arp.quendel", -1, "A/Bass 1.quendel"},
        {"B/Lead.quendel", 1, "Top.quendel"},
    };
    for (const auto& c : cases)
    {
        loader.current = folder.getChildFile(c.from).getFullPathName();
        PresetSelector::nextPreset(c.delta, loader);
        EXPECT_EQ(loader.current, folder.getChildFile(c.to).getFullPathName()) << c.from << " " << c.delta;
    }

    // Nothing readable beyond: the step tries each once and the program stays.
    loader.unreadable.add(folder.getChildFile("A/Bass 1.quendel"));
    loader.current = folder.getChildFile("B/Deeper/Arp.quendel").getFullPathName();
    loader.loads.clear();
    PresetSelector::nextPreset(-1, loader);
    EXPECT_EQ(loader.current, folder.getChildFile("B/Deeper/Arp.quendel").getFullPathName());
    EXPECT_EQ(loader.loads.size(), 3);
}

// "Acid", "acid" and "ACID" are three presets: stepping finds the current one by its exact path and
// moves past each of them in both directions.
TEST_F(PresetStepping, NamesThatDifferOnlyInCaseAreSteppedThrough)
{
    for (auto name : {"C/Acid.quendel", "C/acid.quendel", "C/ACID.quendel"})
        folder.getChildFile(name).create();
    RecordingLoader loader(folder);
    const auto names = relativeNames(PresetSelector::getAllPresets(loader));
    const int first = names.indexOf("C/ACID.quendel");
    ASSERT_GE(first, 0);
    EXPECT_EQ(names[first + 1], "C/Acid.quendel");
    EXPECT_EQ(names[first + 2], "C/acid.quendel");

    loader.current = folder.getChildFile(names[first - 1]).getFullPathName();
    juce::StringArray visited;
    for (int step = 0; step < 4; ++step)
    {
        PresetSelector::nextPreset(1, loader);
        visited.add(loader.current.fromLastOccurrenceOf("/", false, false));
    }
    EXPECT_EQ(visited.joinIntoString("|"), "ACID.quendel|Acid.quendel|acid.quendel|Top.quendel");

    for (int step = 0; step < 3; ++step)
        PresetSelector::nextPreset(-1, loader);
    EXPECT_EQ(loader.current, folder.getChildFile("C/ACID.quendel").getFullPathName());
}

// Names that differ only in a byte that is not UTF-8 ("A" with a Latin-1 e-grave and e-acute), or
// in such a byte against the well-formed letter, are as many presets: each step moves on by one and
// visits every preset once, up to the last and back down to the first. (Read as one U+FFFD, the two
// Latin-1 names were one: the step found the first of them for either, so up stayed on the second and
// down from the first did nothing.)
TEST(PresetSteppingNames, NamesThatDifferOnlyInBytesThatAreNotUtf8AreSteppedThrough)
{
    const auto folder = juce::File::createTempFile("quendel-byte-names");
    const std::vector<std::string> names{"A\xe8.quendel", "A\xe9.quendel", "A\xc3\xa8.quendel", "B.quendel",
                                         "C.quendel"};
    for (const auto& name : names)
        ASSERT_TRUE(folder.getChildFile(juce::String::fromUTF8(name.c_str())).create().wasOk());
    RecordingLoader loader(folder);
    const auto nameOf = [](const juce::String& path)
    { return path.fromLastOccurrenceOf("/", false, false).toStdString(); };

    // The list holds each name once (in natural order, which places the Latin-1 bytes by their value).
    std::vector<std::string> inOrder;
    for (const auto& file : PresetSelector::getAllPresets(loader))
        inOrder.push_back(nameOf(file.getFullPathName()));
    ASSERT_EQ(std::set<std::string>(inOrder.begin(), inOrder.end()),
              std::set<std::string>(names.begin(), names.end()));
    ASSERT_EQ(inOrder.size(), names.size());

    std::vector<std::string> up, down;
    for (size_t step = 0; step <= inOrder.size(); ++step)
    {
        PresetSelector::nextPreset(1, loader);
        up.push_back(nameOf(loader.current));
    }
    for (size_t step = 0; step <= inOrder.size(); ++step)
    {
        PresetSelector::nextPreset(-1, loader);
        down.push_back(nameOf(loader.current));
    }
    auto expectedUp = inOrder;
    expectedUp.push_back(inOrder.back()); // no step past the last
    std::vector<std::string> expectedDown(inOrder.rbegin() + 1, inOrder.rend());
    expectedDown.push_back(inOrder.front());
    expectedDown.push_back(inOrder.front()); // nor past the first
    EXPECT_EQ(up, expectedUp);
    EXPECT_EQ(down, expectedDown);
    folder.deleteRecursively();
}

TEST_F(PresetStepping, ProgramNumbers)
{
    RecordingLoader loader(folder);
    const auto list = PresetSelector::getAllPresets(loader);
    const std::pair<int, int> cases[] = {{0, 0}, {5, 5}, {6, -1}, {127, -1}, {-1, -1}};
    for (auto [number, expected] : cases)
    {
        loader.loads.clear();
        PresetSelector::selectPresetByNumber(number, loader);
        if (expected < 0)
            EXPECT_TRUE(loader.loads.isEmpty()) << number;
        else
            EXPECT_EQ(loader.loads.getFirst(), list[expected]) << number;
    }
}

TEST_F(PresetStepping, MissingFoldersAndLinkCycles)
{
    RecordingLoader missing(folder.getChildFile("nowhere"));
    PresetSelector::nextPreset(1, missing);
    PresetSelector::selectPresetByNumber(0, missing);
    EXPECT_TRUE(missing.loads.isEmpty());

    for (const char* path : {"", "relative/folder/"})
    {
        RecordingLoader unusable{juce::String(path)};
        EXPECT_TRUE(PresetSelector::getAllPresets(unusable).isEmpty()) << path;
    }

    ASSERT_TRUE(folder.createSymbolicLink(folder.getChildFile("B/Loop"), true));
    RecordingLoader looping(folder);
    const auto list = PresetSelector::getAllPresets(looping);
    EXPECT_EQ(
        relativeNames(list).joinIntoString("|"),
        "A/Bass 1.quendel|A/Bass 2.quendel|A/Bass 10.quendel|B/Deeper/Arp.quendel|B/Lead.quendel|Top.quendel")
        << "a link back to the preset folder adds nothing";
}

// Another program deletes the current preset: the listing no longer holds it, and stepping goes on
// from the place it had in the order, in both directions.
TEST_F(PresetStepping, StepsFromWhereADeletedCurrentPresetStood)
{
    struct Case
    {
        const char* deleted;
        int delta;
        const char* expected;
    };
    const Case cases[] = {
        {"A/Bass 2.quendel", 1, "A/Bass 10.quendel"}, {"A/Bass 2.quendel", -1, "A/Bass 1.quendel"},
        {"B/Lead.quendel", 1, "Top.quendel"},         {"B/Lead.quendel", -1, "B/Deeper/Arp.quendel"},
        {"A/Bass 1.quendel", 2, "A/Bass 10.quendel"}, {"Top.quendel", -2, "B/Deeper/Arp.quendel"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.deleted) + " by " + juce::String(c.delta));
        const auto deleted = folder.getChildFile(c.deleted);
        RecordingLoader loader(folder);
        ASSERT_TRUE(PresetSelector::getAllPresets(loader).contains(deleted));
        loader.current = deleted.getFullPathName();
        ASSERT_TRUE(deleted.deleteFile());
        ASSERT_FALSE(PresetSelector::getAllPresets(loader).contains(deleted)) << "walked again";

        PresetSelector::nextPreset(c.delta, loader);
        ASSERT_EQ(loader.loads.size(), 1);
        EXPECT_EQ(loader.current, folder.getChildFile(c.expected).getFullPathName());
        ASSERT_TRUE(deleted.create()) << "back for the next case";
    }
}
