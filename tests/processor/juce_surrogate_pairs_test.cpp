// Characters past U+FFFF travel through UTF-16 as a pair of surrogates: a high one, then a low one.
// Text read from UTF-16 data (a file with a byte-order mark, through File::loadFileAsString and
// XmlDocument) and JSON's \u escapes make one character of each pair again. Read one unit at a
// time, the pair became two encoded surrogates, which are not UTF-8, and came back as six values
// of their own. A surrogate that is not part of such a pair is a character of its own, read as
// CharPointer_UTF16 reads it.

#include "support/TestPaths.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace surrogate_pairs
{
std::string utf8BytesOf(const juce::String& s)
{
    return std::string(s.toRawUTF8(), s.getNumBytesAsUTF8());
}

std::vector<juce::juce_wchar> decodedCharactersOf(const juce::String& s)
{
    std::vector<juce::juce_wchar> out;
    for (auto p = s.getCharPointer(); !p.isEmpty();)
        out.push_back(p.getAndAdvance());
    return out;
}

// The units after a byte-order mark, in the given order of bytes.
juce::MemoryBlock withByteOrderMark(const std::vector<uint16_t>& units, bool bigEndian)
{
    juce::MemoryOutputStream out;
    const auto write = [&](uint16_t unit)
    { bigEndian ? out.writeShortBigEndian((short)unit) : out.writeShort((short)unit); };
    write(0xfeff);
    for (auto unit : units)
        write(unit);
    return out.getMemoryBlock();
}

juce::String fromUtf16Units(std::vector<uint16_t> units)
{
    units.push_back(0);
    std::vector<juce::CharPointer_UTF16::CharType> native(units.begin(), units.end());
    return juce::String(juce::CharPointer_UTF16(native.data()));
}

// U+1F600, as UTF-8 writes it.
const std::string grinningFace = "\xf0\x9f\x98\x80";

struct Utf16Case
{
    const char* name;
    std::vector<uint16_t> units;
    std::string bytes; // the text's UTF-8
    size_t numCharacters;
};

const std::vector<Utf16Case>& utf16Cases()
{
    static const std::vector<Utf16Case> table = {
        {"a pair at the start", {0xd83d, 0xde00, 'a'}, grinningFace + "a", 2},
        {"a pair in the middle", {'a', 0xd83d, 0xde00, 'b'}, "a" + grinningFace + "b", 3},
        {"a pair at the end", {'a', 0xd834, 0xdd1e}, "a\xf0\x9d\x84\x9e", 2},
        {"the highest pair alone", {0xdbff, 0xdfff}, "\xf4\x8f\xbf\xbf", 1},
        {"two pairs", {0xd83d, 0xde00, 0xd83d, 0xde01}, grinningFace + "\xf0\x9f\x98\x81", 2},
        {"letters below U+FFFF", {'C', 'a', 'f', 0xe9, ' ', 0x20ac}, "Caf\xc3\xa9 \xe2\x82\xac", 6},
        // A lone surrogate is written as UTF-8 writes its value; not being UTF-8, its three bytes
        // then read as three values of their own.
        {"a lone high surrogate at the start",
         {0xd83d, 'a'},
         "\xed\xa0\xbd"
         "a",
         4},
        {"a lone high surrogate in the middle",
         {'a', 0xd83d, 'b'},
         "a\xed\xa0\xbd"
         "b",
         5},
        {"a lone high surrogate at the end", {'a', 0xd83d}, "a\xed\xa0\xbd", 4},
        {"a lone high surrogate before a pair", {0xd83d, 0xd83d, 0xde00}, "\xed\xa0\xbd" + grinningFace, 4},
        {"a lone low surrogate at the start",
         {0xde00, 'a'},
         "\xed\xb8\x80"
         "a",
         4},
        {"a lone low surrogate in the middle",
         {'a', 0xde00, 'b'},
         "a\xed\xb8\x80"
         "b",
         5},
        {"a lone low surrogate at the end", {'a', 0xde00}, "a\xed\xb8\x80", 4},
        {"a pair the wrong way round", {0xde00, 0xd83d}, "\xed\xb8\x80\xed\xa0\xbd", 6},
        // How a byte of a name that is not UTF-8 travels through UTF-16: it comes back as the byte.
        {"a lone low surrogate that stands for a byte", {'A', 0xdce9}, "A\xe9", 2},
    };
    return table;
}
} // namespace surrogate_pairs

TEST(JuceCoreSurrogatePairs, Utf16DataWithAByteOrderMarkReadsEachPairAsOneCharacter)
{
    using namespace surrogate_pairs;
    for (const auto& c : utf16Cases())
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
            const auto data = withByteOrderMark(c.units, bigEndian);
            const auto s = juce::String::createStringFromData(data.getData(), (int)data.getSize());
            EXPECT_EQ(utf8BytesOf(s), c.bytes);
            EXPECT_EQ(decodedCharactersOf(s).size(), c.numCharacters);
            EXPECT_EQ(utf8BytesOf(s), utf8BytesOf(fromUtf16Units(c.units)))
                << "as CharPointer_UTF16 reads the units";
        }
}

// The way a preset or any other document reaches it: a file in UTF-16 with a byte-order mark.
TEST(JuceCoreSurrogatePairs, AnXmlFileInUtf16KeepsACharacterPastUFFFF)
{
    using namespace surrogate_pairs;
    const std::string name = "Pad " + grinningFace + " \xf0\x9d\x84\x9e"; // and U+1D11E
    const auto text = juce::String::fromUTF8(("<preset name=\"" + name + "\"/>").c_str());
    std::vector<uint16_t> units;
    const auto utf16 = text.toUTF16();
    for (auto* u = utf16.getAddress(); *u != 0; ++u)
        units.push_back((uint16_t)*u);
    ASSERT_EQ(units.size(), (size_t)text.length() + 2) << "two pairs";

    const auto folder = testpaths::freshFolder("utf16-xml");
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const auto file = folder.getChildFile(bigEndian ? "big.xml" : "little.xml");
        const auto data = withByteOrderMark(units, bigEndian);
        ASSERT_TRUE(file.replaceWithData(data.getData(), data.getSize()));

        EXPECT_EQ(utf8BytesOf(file.loadFileAsString()), utf8BytesOf(text));
        const auto element = juce::XmlDocument::parse(file);
        ASSERT_NE(element, nullptr);
        const auto read = element->getStringAttribute("name");
        EXPECT_EQ(utf8BytesOf(read), name);
        EXPECT_EQ(read.length(), 7);
    }
}

// JSON writes a character past U+FFFF as the escapes of its pair; reading them back makes the
// one character again, whether JUCE wrote them or another program did (in either case).
TEST(JuceCoreSurrogatePairs, JsonReadsEscapedPairsBackAsOneCharacter)
{
    using namespace surrogate_pairs;
    const struct
    {
        const char* name;
        std::string json;  // a JSON string, quotes included
        std::string bytes; // what it reads as, in UTF-8
    } cases[] = {
        {"an escaped pair", "\"\\uD83D\\uDE00\"", grinningFace},
        {"an escaped pair in lower case", "\"\\ud83d\\ude00\"", grinningFace},
        {"an escaped pair among text", "\"Pad \\ud834\\udd1e.\"", "Pad \xf0\x9d\x84\x9e."},
        {"the character itself", "\"" + grinningFace + "\"", grinningFace},
        // Anything else is read one escape at a time, as before.
        {"a high escape alone", "\"\\ud83dx\"", "\xed\xa0\xbdx"},
        {"a high escape before another high one", "\"\\ud83d\\ud83d\\ude00\"", "\xed\xa0\xbd" + grinningFace},
        {"a high escape before another escape", "\"\\ud83d\\n\"", "\xed\xa0\xbd\n"},
        {"a high escape before an unescaped letter u", "\"\\ud83du0041\"", "\xed\xa0\xbdu0041"},
        {"a high escape at the end", "\"\\ud83d\"", "\xed\xa0\xbd"},
        {"a low escape before a high one", "\"\\ude00\\ud83d\"", "\xed\xb8\x80\xed\xa0\xbd"},
        {"the escape of a byte that is not UTF-8", "\"A\\udce9\"", "A\xe9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::var parsed;
        ASSERT_TRUE(juce::JSON::parse(juce::String::fromUTF8(("[" + c.json + "]").c_str()), parsed).wasOk());
        EXPECT_EQ(utf8BytesOf(parsed[0].toString()), c.bytes);
    }

    // A cut-off second escape is still an error.
    juce::var parsed;
    EXPECT_TRUE(juce::JSON::parse("[\"\\ud83d\\ude0\"]", parsed).failed());
}

TEST(JuceCoreSurrogatePairs, JsonWrittenAndReadBackKeepsEveryCharacter)
{
    using namespace surrogate_pairs;
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"an emoji", grinningFace},
        {"emoji among text", "Pad " + grinningFace + grinningFace + " warm"},
        {"the highest character", "\xf4\x8f\xbf\xbf"},
        {"letters below U+FFFF", "Caf\xc3\xa9 \xe2\x82\xac"},
        {"a byte that is not UTF-8 before an emoji", "\xe9" + grinningFace},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto original = juce::String::fromUTF8(c.bytes.c_str());

        auto* object = new juce::DynamicObject();
        object->setProperty("name", original);
        const auto json = juce::JSON::toString(juce::var(object), true);

        juce::var parsed;
        ASSERT_TRUE(juce::JSON::parse(json, parsed).wasOk()) << json;
        const auto name = parsed.getProperty("name", {}).toString();
        EXPECT_EQ(utf8BytesOf(name), c.bytes) << json;
        EXPECT_EQ(decodedCharactersOf(name), decodedCharactersOf(original));
    }
}
