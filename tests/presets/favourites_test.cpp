// The favourites file: its exact bytes, reading it back in any line-end style, and keys of presets
// that are missing for a while.

#include "catalogue_fixture.h"

#include "presets/PresetFavourites.h"

namespace
{
PresetData favouriteRow(const juce::String& name, const juce::String& bank, const juce::String& tag,
                        bool favourite)
{
    PresetData row;
    row.name = name;
    row.bankKey = bank;
    row.bankDisplayName = bank;
    row.tags = juce::StringArray(tag);
    row.favourite = favourite;
    return row;
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE(file.loadFileAsData(block));
    return block;
}

juce::MemoryBlock bytes(const char* text)
{
    return juce::MemoryBlock(text, std::strlen(text));
}
} // namespace

TEST_F(PresetFolderFixture, FavouritesFileBytes)
{
    const auto file = PresetFavourites::fileIn(rootPath());
    EXPECT_EQ(file, root.getChildFile("favorite.txt"));
    EXPECT_EQ(PresetFavourites::fileIn(root.getFullPathName()), file)
        << "with or without a trailing separator";

    juce::Array<PresetData> rows;
    rows.add(favouriteRow("Deep One", "Bass", "Sub", true));
    rows.add(favouriteRow("Other", "Bass", "Sub", false));
    rows.add(favouriteRow(juce::String::fromUTF8("Lead \xc3\xa9"), "", "", true));

    ASSERT_TRUE(PresetFavourites::write(file, PresetFavourites::composeText(rows, {})));
    EXPECT_EQ(bytesOf(file), bytes("Bass Sub Deep One\r\n  Lead \xc3\xa9"))
        << "UTF-8, CR LF between keys, none after";

    for (auto& row : rows)
        row.favourite = false;
    ASSERT_TRUE(PresetFavourites::write(file, PresetFavourites::composeText(rows, {})));
    EXPECT_TRUE(file.existsAsFile()) << "no favourites leaves an empty file, not a missing one";
    EXPECT_EQ(file.getSize(), 0);

    EXPECT_FALSE(PresetFavourites::write(root.getChildFile("no/such/folder/favorite.txt"), "x"));
}

// Keys hold preset texts of any length (a soundbank name of a megabyte from another tool): a text
// the reader would not take is not written, so the stars already stored stay.
TEST_F(PresetFolderFixture, FavouritesTooLargeToReadBackAreNotWritten)
{
    const auto file = PresetFavourites::fileIn(rootPath());
    ASSERT_TRUE(PresetFavourites::write(file, "Bass Sub Deep One"));
    for (const auto extra : {0, 1})
    {
        const auto text = juce::String::repeatedString("k", (int)PresetFavourites::maxFileBytes + extra);
        EXPECT_EQ(PresetFavourites::write(file, text), extra == 0) << extra;
        EXPECT_EQ(PresetFavourites::readKeys(file).size(), 1) << "what is stored still reads";
        ASSERT_TRUE(PresetFavourites::write(file, "Bass Sub Deep One"));
    }
}

TEST_F(PresetFolderFixture, FavouritesReadBackInAnyLineEndAndCase)
{
    const auto file = root.getChildFile("favorite.txt");
    const char* texts[] = {"Bass Sub Deep One\r\n  Lead 1", "Bass Sub Deep One\n  Lead 1\n",
                           "Bass Sub Deep One\r  Lead 1",
                           ("\xef\xbb\xbf"
                            "BASS SUB deep one\r\n\r\n  LEAD 1")};
    for (const auto* text : texts)
    {
        ASSERT_TRUE(file.replaceWithData(text, std::strlen(text)));
        const PresetFavourites::KeySet keys(PresetFavourites::readKeys(file));
        SCOPED_TRACE(juce::String(text).replace("\r", "\\r").replace("\n", "\\n"));
        EXPECT_TRUE(keys.contains("Bass Sub Deep One"));
        EXPECT_TRUE(keys.contains("  lead 1"));
        EXPECT_FALSE(keys.contains("Lead 1")) << "the two leading blanks belong to the key";
        EXPECT_FALSE(keys.contains(""));
    }

    EXPECT_TRUE(PresetFavourites::readKeys(root.getChildFile("missing.txt")).isEmpty());
    ASSERT_TRUE(file.deleteFile() && file.createDirectory());
    EXPECT_TRUE(PresetFavourites::readKeys(file).isEmpty()) << "a folder of that name reads as empty";
}

TEST(FavouritesText, KeysOfMissingPresetsAreKept)
{
    juce::Array<PresetData> rows;
    rows.add(favouriteRow("Here", "Bass", "Sub", true));
    rows.add(favouriteRow("Unstarred", "Bass", "Sub", false));
    rows.add(favouriteRow("Twin", "Bass", "Sub", true));
    rows.add(favouriteRow("Twin", "Bass", "Sub", true));

    const juce::StringArray lastRead{"bass sub unstarred", "Pads  Away", "bass sub here", "PADS  AWAY",
                                     "Leads x Gone"};
    // Rows' keys first in row order (a shared key once per row), then the keys of presets that are
    // not there, once each, in the file's order.
    EXPECT_EQ(PresetFavourites::composeText(rows, lastRead),
              "Bass Sub Here\r\nBass Sub Twin\r\nBass Sub Twin\r\nPads  Away\r\nLeads x Gone");
    EXPECT_EQ(PresetFavourites::composeText({}, {}), "");
}
