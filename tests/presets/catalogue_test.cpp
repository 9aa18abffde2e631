// The preset catalogue without components: folder rule, rows read from files, filters, sort orders
// and the bank and tag lists.

#include "catalogue_fixture.h"

#include "presets/PresetCatalogue.h"

using namespace PresetCatalogue;

namespace
{
// Builds a bare row for the filter, sort and list tests; with no bank name given, the display name
// falls back to the bank key, so most rows show their key.
PresetData rowWith(const juce::String& name, const juce::String& bankKey = {}, const juce::String& tag = {},
                   bool favourite = false, const juce::String& bankName = {})
{
    PresetData row;
    row.name = name;
    row.bankKey = bankKey;
    row.bankDisplayName = bankName.isEmpty() ? bankKey : bankName;
    // The tag always becomes a one-element array, even when empty, so a row built with no tag
    // still carries one empty tag.
    row.tags = juce::StringArray(tag);
    row.favourite = favourite;
    return row;
}

// Keeps the rows' order, so comparing the result checks sorting and filtering order as well as
// membership.
juce::StringArray namesOf(const juce::Array<PresetData>& rows)
{
    juce::StringArray names;
    for (const auto& row : rows)
        names.add(row.name);
    return names;
}
} // namespace

// The last folder segment is the tag, every earlier one joins with single blanks into the bank
// key, and the segment just before the tag is the display name: "A/B/C/D" gives key "A B C", name
// "C" and tag "D".
TEST(CatalogueFolderRule, BankAndTagFromTheFolder)
{
    struct Case
    {
        const char* folder;
        const char* bankKey;
        const char* bankName;
        const char* tag;
    };
    // Edge cases: "." counts as no folder, a trailing separator is ignored, and in "A//C" the
    // empty middle segment drops out of the key but still becomes the empty display name.
    const Case cases[] = {
        {"", "", "", ""},
        {".", "", "", ""},
        {"Bass", "Bass", "Bass", ""},
        {"Bass/Dark", "Bass", "Bass", "Dark"},
        {"Factory/Bass/Dark", "Factory Bass", "Bass", "Dark"},
        {"A/B/C/D", "A B C", "C", "D"},
        {"./Dark", "", "", "Dark"},
        {"A//C", "A", "", "C"},
        {"Lead/", "Lead", "Lead", ""},
    };
    for (const auto& c : cases)
    {
        PresetData row;
        row.relativeFolder = c.folder;
        // Seeded with two stale tags to show the rule replaces the tags rather than appending to
        // them.
        row.tags = juce::StringArray("stale", "tags");
        applyFolderRule(row);
        SCOPED_TRACE(juce::String("folder \"") + c.folder + "\"");
        EXPECT_EQ(row.bankKey, c.bankKey);
        EXPECT_EQ(row.bankDisplayName, c.bankName);
        ASSERT_EQ(row.tags.size(), 1) << "the folder rule leaves exactly one tag";
        EXPECT_EQ(row.tags[0], c.tag);
    }
}

TEST_F(PresetFolderFixture, CatalogueRowsReadFromFiles)
{
    const auto inRoot = writePreset("Lead 1.quendel");
    const auto plain = writePreset("Factory/Bass/Dark/Sub.quendel");
    const auto withBank = writePreset(
        "A/B/C/Named.quendel",
        attributes({{"soundbank", "Mine"}, {"tags", "warm  soft"}, {"author", "Ann"}, {"description", "d"}}));
    const auto emptyBank =
        writePreset("Pads/Air/Empty.quendel", attributes({{"soundbank", ""}, {"tags", ""}}));
    const auto broken = writeText("Keys/Broken.quendel", "author=\"x\" but no document");
    const auto hanging = writeText("Keys/Hang.quendel", "<zarn author=\"x\"><?x?>s</zarn>");

    // A favourite key is bank key, tag and name joined by single blanks, so a root preset's key
    // starts with two blanks; matching ignores case, so "factory bass dark sub" stars "Factory
    // Bass Dark Sub".
    PresetFavourites::KeySet favourites(juce::StringArray("  LEAD 1", "factory bass dark sub"));

    // A preset directly in the root gets the relative folder ".", and with an empty bank and tag
    // its unique string is "  Lead 1".
    const auto rootRow = makeRow(0, root, inRoot, favourites);
    EXPECT_EQ(rootRow.relativeFolder, ".");
    EXPECT_EQ(rootRow.name, "Lead 1");
    EXPECT_EQ(rootRow.getUniqueString(), "  Lead 1");
    EXPECT_TRUE(rootRow.favourite) << "keys match ignoring case";

    const auto plainRow = makeRow(1, root, plain, favourites);
    EXPECT_EQ(plainRow.index, 1);
    EXPECT_EQ(plainRow.path, plain.getFullPathName());
    EXPECT_EQ(plainRow.relativeFolder, "Factory/Bass/Dark");
    EXPECT_EQ(plainRow.bankKey, "Factory Bass");
    EXPECT_EQ(plainRow.bankDisplayName, "Bass");
    EXPECT_TRUE(plainRow.favourite);

    // A non-empty soundbank attribute overrides both the bank key and the display name from the
    // folder; the tags attribute is split on each single blank, so the double blank in "warm
    // soft" leaves an empty tag between the two words.
    const auto named = makeRow(2, root, withBank, favourites);
    EXPECT_EQ(named.bankKey, "Mine");
    EXPECT_EQ(named.bankDisplayName, "Mine");
    EXPECT_EQ(named.tags, juce::StringArray("warm", "", "soft")) << "split at every blank";
    EXPECT_EQ(named.author, "Ann");
    EXPECT_EQ(named.description, "d");
    EXPECT_FALSE(named.favourite);

    const auto empty = makeRow(3, root, emptyBank, favourites);
    EXPECT_EQ(empty.bankKey, "Pads") << "an empty soundbank attribute keeps the folder's bank";
    EXPECT_TRUE(empty.tags.isEmpty()) << "an empty tags attribute leaves no tags";
    EXPECT_EQ(empty.getUniqueString(), "Pads  Empty");

    // A file without a readable document still yields a row: the folder rule supplies the bank,
    // and the author stays empty.
    for (const auto& file : {broken, hanging})
    {
        const auto row = makeRow(4, root, file, favourites);
        EXPECT_EQ(row.bankKey, "Keys") << file.getFileName();
        EXPECT_EQ(row.author, "") << file.getFileName();
    }

    // loadXmlData reports failure for a missing path and for a folder, and leaves the row's fields
    // as they were.
    PresetData missing;
    missing.path = root.getChildFile("gone.quendel").getFullPathName();
    missing.author = "kept";
    EXPECT_FALSE(loadXmlData(missing));
    EXPECT_EQ(missing.author, "kept");
    PresetData folder;
    folder.path = root.getChildFile("Keys").getFullPathName();
    EXPECT_FALSE(loadXmlData(folder));
}

TEST_F(PresetFolderFixture, CatalogueRelativePath)
{
    // Folders are joined with "/"; a file outside the root is reached with "..".
    EXPECT_EQ(getRelativePresetPath(root, root.getChildFile("a.quendel")), ".");
    EXPECT_EQ(getRelativePresetPath(root, root.getChildFile("A/B/a.quendel")), "A/B");
    EXPECT_EQ(getRelativePresetPath(root, root.getSiblingFile("other").getChildFile("a.quendel")),
              "../other");
}

// All parts of a filter must match at once; several banks in one filter match a row in any of
// them. Bank keys must match whole, ignoring case, while the text may appear anywhere in the name.
TEST(CatalogueSearch, FiltersActTogether)
{
    juce::Array<PresetData> catalogue;
    catalogue.add(rowWith("Acid Bass", "Factory Bass", "Dark", true));
    catalogue.add(rowWith("Soft Pad", "Pads", "warm"));
    catalogue.add(rowWith("Bassline", "factory bass", "Bright"));
    catalogue.add(rowWith("Lead", "Leads", "dark", true));
    catalogue.add(rowWith("Root", "", ""));

    struct Case
    {
        const char* what;
        Filter filter;
        juce::StringArray expected;
    };
    // The initializers fill, in order, favourites only, banks, tags and the search text.
    const Case cases[] = {
        {"no filter", {}, {"Acid Bass", "Soft Pad", "Bassline", "Lead", "Root"}},
        {"text anywhere in the name, any case", {false, {}, {}, "BASS"}, {"Acid Bass", "Bassline"}},
        {"bank keys match whole, any case", {false, {"FACTORY BASS"}, {}, {}}, {"Acid Bass", "Bassline"}},
        {"no partial bank match", {false, {"Factory"}, {}, {}}, {}},
        {"several banks", {false, {"pads", "leads"}, {}, {}}, {"Soft Pad", "Lead"}},
        {"tags any case", {false, {}, {"DARK"}, {}}, {"Acid Bass", "Lead"}},
        {"favourites only", {true, {}, {}, {}}, {"Acid Bass", "Lead"}},
        {"favourites with a bank", {true, {"Leads"}, {}, {}}, {"Lead"}},
        {"bank, tag and text together", {false, {"factory bass"}, {"bright"}, "line"}, {"Bassline"}},
        {"text matching nothing", {false, {}, {}, "zzz"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(search(catalogue, c.filter)), c.expected) << c.what;
}

// Names sort in natural number order, ignoring case, so "Bass 2" comes before "bass 10". The bank
// column sorts by key, not display name, so "Arp" (key "C") comes last despite "a display name".
TEST(CatalogueSort, ColumnsInBothDirections)
{
    juce::Array<PresetData> rows;
    rows.add(rowWith("bass 10", "b", "Zeta", false));
    rows.add(rowWith("Bass 2", "A", "alpha", true));
    rows.add(rowWith("Arp", "C", "", false, "a display name"));
    rows.add(rowWith("chord", "b2", "Mid", true));

    struct Case
    {
        int column;
        bool forwards;
        juce::StringArray expected;
    };
    const Case cases[] = {
        {nameColumn, true, {"Arp", "Bass 2", "bass 10", "chord"}},
        {nameColumn, false, {"chord", "bass 10", "Bass 2", "Arp"}},
        {tagsColumn, true, {"Arp", "Bass 2", "chord", "bass 10"}},
        {tagsColumn, false, {"bass 10", "chord", "Bass 2", "Arp"}},
        {soundbankColumn, true, {"Bass 2", "bass 10", "chord", "Arp"}},
        {soundbankColumn, false, {"Arp", "chord", "bass 10", "Bass 2"}},
        // Favourites come first whatever the direction; the others keep their order.
        {favouriteColumn, true, {"Bass 2", "chord", "bass 10", "Arp"}},
        {favouriteColumn, false, {"Bass 2", "chord", "bass 10", "Arp"}},
    };
    for (const auto& c : cases)
    {
        // Each case sorts a fresh copy, so every case starts from the insertion order; the
        // favourite column relies on that order staying unchanged.
        auto sorted = rows;
        sortRows(sorted, c.column, c.forwards);
        EXPECT_EQ(namesOf(sorted), c.expected)
            << "column " << c.column << (c.forwards ? " forwards" : " backwards");
    }
    // The comparator alone is tested here: a column it does not know compares every pair as equal.
    EXPECT_EQ(PresetDataSorter({99, 1}).compareElements(rows[0], rows[1]), 0)
        << "an unknown column sorts nothing";
}

// Banks and tags are merged ignoring case, keeping the first spelling ("Acid", "Lead"), and are
// sorted. Empty and one-character entries ("B", "x") are left out; length counts characters, so
// the two-character, four-byte bank is kept.
TEST(CatalogueBanksAndTags, DistinctAndOrdered)
{
    juce::Array<PresetData> catalogue;
    catalogue.add(rowWith("1", "Factory chords", "Lead", false, "chords"));
    catalogue.add(rowWith("2", "Acid", "lead"));
    catalogue.add(rowWith("3", "acid", "Warm"));
    catalogue.add(rowWith("4", "Bass", "x"));
    catalogue.add(rowWith("5", "B", "ab"));
    catalogue.add(rowWith("6", juce::String::fromUTF8("\xc3\xa9\xc3\xa9"), "")); // two characters, four bytes
    catalogue.add(rowWith("7", "", ""));

    const auto banks = getBanks(catalogue);
    juce::StringArray keys, names;
    for (const auto& bank : banks)
    {
        keys.add(bank.bankKey);
        names.add(bank.bankDisplayName);
    }
    EXPECT_EQ(keys, juce::StringArray("Acid", "Bass", "Factory chords",
                                      juce::String::fromUTF8("\xc3\xa9\xc3\xa9")));
    EXPECT_EQ(names, juce::StringArray("Acid", "Bass", "chords", juce::String::fromUTF8("\xc3\xa9\xc3\xa9")));

    EXPECT_EQ(getTags(catalogue), juce::StringArray("ab", "Lead", "Warm"));
}
