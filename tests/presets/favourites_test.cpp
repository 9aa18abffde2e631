// The favourites file: its exact bytes, reading it back in any line-end style, and keys of presets
// that are missing for a while.

#include "catalogue_fixture.h"

#include "presets/PresetFavourites.h"

#include <string>
#include <vector>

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

// A key holds its preset's names by their bytes, which need not be UTF-8 (a folder from a Latin-1
// system). A UTF-8 byte-order mark before the keys changes nothing of that: the keys read as they
// do without it, and the next write stores the same bytes (without the mark). UTF-16, which only a
// byte-order mark announces, is read as text.
TEST_F(PresetFolderFixture, FavouritesReadTheirBytesAfterAByteOrderMark)
{
    const std::string latin1Name = "Caf\xe9";
    const std::string latin1Key = "Bass Sub " + latin1Name;
    const std::string otherKey = "  Lead \xc3\xa9";
    const auto fromBytes = [](const std::string& bytes)
    { return juce::String::fromUTF8(bytes.data(), (int)bytes.size()); };
    const auto utf16 = [](const char16_t* text, bool bigEndian)
    {
        std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
        for (const auto* unit = text; *unit != 0; ++unit)
        {
            const char high = (char)(*unit >> 8), low = (char)(*unit & 0xff);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::string fileBytes;
        std::vector<std::string> keys; // as UTF-8 bytes
    };
    const Case cases[] = {
        {"no mark", latin1Key + "\r\n" + otherKey, {latin1Key, otherKey}},
        {"a UTF-8 mark", "\xef\xbb\xbf" + latin1Key + "\r\n" + otherKey, {latin1Key, otherKey}},
        {"a UTF-8 mark alone", "\xef\xbb\xbf", {}},
        {"UTF-16 little-endian",
         utf16(u"Bass Sub Caf\u00e9\r\n  Lead \u00e9", false),
         {"Bass Sub Caf\xc3\xa9", otherKey}},
        {"UTF-16 big-endian",
         utf16(u"Bass Sub Caf\u00e9\r\n  Lead \u00e9", true),
         {"Bass Sub Caf\xc3\xa9", otherKey}},
    };
    const auto file = PresetFavourites::fileIn(rootPath());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(file.replaceWithData(c.fileBytes.data(), c.fileBytes.size()));
        juce::StringArray expected;
        for (const auto& key : c.keys)
            expected.add(fromBytes(key));
        EXPECT_EQ(PresetFavourites::readKeys(file).joinIntoString("|"), expected.joinIntoString("|"));
    }

    // The preset from the Latin-1 folder keeps its star, and the file keeps its bytes.
    const std::string withMark = "\xef\xbb\xbf" + latin1Key + "\r\n" + otherKey;
    ASSERT_TRUE(file.replaceWithData(withMark.data(), withMark.size()));
    juce::Array<PresetData> rows;
    rows.add(favouriteRow(fromBytes(latin1Name), "Bass", "Sub", false));
    const auto keysRead = PresetFavourites::readKeys(file);
    rows.getReference(0).favourite = PresetFavourites::KeySet(keysRead).contains(rows[0].getUniqueString());
    EXPECT_TRUE(rows[0].favourite) << "the star of a name that is not UTF-8";
    ASSERT_TRUE(PresetFavourites::write(file, PresetFavourites::composeText(rows, keysRead)));
    const auto written = bytesOf(file);
    EXPECT_EQ(std::string(static_cast<const char*>(written.getData()), written.getSize()), withMark.substr(3))
        << "the same keys by their bytes, without the mark";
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
