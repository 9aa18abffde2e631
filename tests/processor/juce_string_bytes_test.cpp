// Bytes from outside (file names above all) are not promised to be UTF-8. Every way JUCE makes a
// String from 8-bit text keeps the bytes as they are, within its allocation (the address
// sanitizer's build instruments juce_core, where the copies are made), and reads each byte of a
// sequence that is not well-formed UTF-8 as a value of its own, U+DC00 plus the byte: never as
// U+0000, never ending the text there, and never as one value shared by other bytes (two names
// that differed only there were one name to every comparison).

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// The value a byte that is not part of well-formed UTF-8 reads as.
constexpr juce::juce_wchar x(unsigned char byte)
{
    return 0xdc00 + byte;
}

struct Sequence
{
    const char* name;
    std::string bytes;
    std::vector<juce::juce_wchar> characters; // as the bytes must read
};

// A run of bad sequences long enough that a copy sized from a wrong decoding overruns its
// allocation by far more than the allocator's rounding hides.
std::string repeatedBytes(const std::string& bytes, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += bytes;
    return out;
}

std::vector<juce::juce_wchar> repeatedCharacters(std::vector<juce::juce_wchar> characters, int times)
{
    std::vector<juce::juce_wchar> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), characters.begin(), characters.end());
    return out;
}

std::vector<juce::juce_wchar> operator+(std::vector<juce::juce_wchar> a,
                                        const std::vector<juce::juce_wchar>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Sequence>& sequences()
{
    static const std::vector<Sequence> table = {
        {"Latin-1 a-grave (lone E0) before more text",
         "Voil\xe0/M/M",
         {'V', 'o', 'i', 'l', x(0xe0), '/', 'M', '/', 'M'}},
        {"Latin-1 a-grave (lone E0) at the end", "Voil\xe0", {'V', 'o', 'i', 'l', x(0xe0)}},
        {"Latin-1 A-grave (lone C0)", "\xc0x", {x(0xc0), 'x'}},
        {"Latin-1 eth (lone F0)", "\xf0zz", {x(0xf0), 'z', 'z'}},
        {"CP1252 euro sign (lone 80)", "5 \x80", {'5', ' ', x(0x80)}},
        {"lone continuation bytes", "\xbf\x80\xbf", {x(0xbf), x(0x80), x(0xbf)}},
        {"bytes that never occur in UTF-8", "\xfe\xff\xf8", {x(0xfe), x(0xff), x(0xf8)}},
        {"overlong null",
         "a\xc0\x80"
         "bbbbbbbb",
         std::vector<juce::juce_wchar>{'a', x(0xc0), x(0x80)} + repeatedCharacters({'b'}, 8)},
        {"overlong two-byte '<'", "\xc1\xbc", {x(0xc1), x(0xbc)}},
        {"overlong three-byte form", "\xe0\x80\xaf!", {x(0xe0), x(0x80), x(0xaf), '!'}},
        {"overlong four-byte form", "\xf0\x8f\xbf\xbf", {x(0xf0), x(0x8f), x(0xbf), x(0xbf)}},
        {"encoded surrogate", "s\xed\xa0\x80z", {'s', x(0xed), x(0xa0), x(0x80), 'z'}},
        // U+DCE8 itself, encoded: bytes, not the value the lone byte E8 reads as.
        {"encoded low surrogate", "\xed\xb3\xa8", {x(0xed), x(0xb3), x(0xa8)}},
        {"value past U+10FFFF", "\xf4\x90\x80\x80", {x(0xf4), x(0x90), x(0x80), x(0x80)}},
        {"two-byte sequence cut at the end", "cut\xc3", {'c', 'u', 't', x(0xc3)}},
        {"three-byte sequence cut at the end", "cut\xe2\x82", {'c', 'u', 't', x(0xe2), x(0x82)}},
        {"four-byte sequence cut at the end", "\xf0\x9f\x98", {x(0xf0), x(0x9f), x(0x98)}},
        {"sequence cut by the next character",
         "\xe2\x82x\xf0\x9f\x98y",
         {x(0xe2), x(0x82), 'x', x(0xf0), x(0x9f), x(0x98), 'y'}},
        {"many overlong nulls", "a" + repeatedBytes("\xc0\x80", 64) + "z",
         std::vector<juce::juce_wchar>{'a'} + repeatedCharacters({x(0xc0), x(0x80)}, 64) +
             std::vector<juce::juce_wchar>{'z'}},
        {"many lone lead bytes", repeatedBytes("\xe0", 100), repeatedCharacters({x(0xe0)}, 100)},
        {"well-formed UTF-8",
         "ok \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd \xf4\x8f\xbf\xbf",
         {'o', 'k', ' ', 0xe9, ' ', 0x20ac, ' ', 0x1f600, ' ', 0xfffd, ' ', 0x10ffff}},
        // The lead bytes whose second byte has a narrower range (E0, ED, F0, F4), at the ends of it.
        {"well-formed UTF-8 at the edges of the narrower forms",
         "\xe0\xa0\x80\xe0\xb8\x81\xed\x9f\xbf\xed\x95\x9c\xee\x80\x80\xf0\x90\x80\x80\xf3\xbf\xbf\xbf"
         "\xf4\x80\x80\x80",
         {0x800, 0xe01, 0xd7ff, 0xd55c, 0xe000, 0x10000, 0xfffff, 0x100000}},
        {"just outside the narrower forms",
         "\xe0\x9f\xbf\xed\xa0\x80\xf0\x8f\xbf\xbf\xf4\x90\x80\x80",
         {x(0xe0), x(0x9f), x(0xbf), x(0xed), x(0xa0), x(0x80), x(0xf0), x(0x8f), x(0xbf), x(0xbf), x(0xf4),
          x(0x90), x(0x80), x(0x80)}},
    };
    return table;
}

struct Construction
{
    const char* name;
    std::function<juce::String(const std::string&)> make;
};

const std::vector<Construction>& constructions()
{
    static const std::vector<Construction> table = {
        {"String (CharPointer_UTF8)",
         [](const std::string& b) { return juce::String(juce::CharPointer_UTF8(b.c_str())); }},
        {"String (CharPointer_UTF8, maxChars)",
         [](const std::string& b) { return juce::String(juce::CharPointer_UTF8(b.c_str()), b.size()); }},
        {"String (CharPointer_UTF8 start, end)",
         [](const std::string& b) {
             return juce::String(juce::CharPointer_UTF8(b.c_str()),
                                 juce::CharPointer_UTF8(b.c_str() + b.size()));
         }},
        {"String::fromUTF8 (const char*)",
         [](const std::string& b) { return juce::String::fromUTF8(b.c_str()); }},
        {"String::fromUTF8 (const char*, size)",
         [](const std::string& b) { return juce::String::fromUTF8(b.c_str(), (int)b.size()); }},
        {"String (const char*)", [](const std::string& b) { return juce::String(b.c_str()); }},
        {"String (const char*, maxChars)",
         [](const std::string& b) { return juce::String(b.c_str(), b.size()); }},
        {"String (std::string)", [](const std::string& b) { return juce::String(b); }},
        {"String += const char*",
         [](const std::string& b)
         {
             juce::String s("x");
             s += b.c_str();
             return s.substring(1);
         }},
        {"String::appendCharPointer (CharPointer_UTF8, maxChars)",
         [](const std::string& b)
         {
             juce::String s;
             s.appendCharPointer(juce::CharPointer_UTF8(b.c_str()), b.size());
             return s;
         }},
        {"MemoryBlock::toString",
         [](const std::string& b) { return juce::MemoryBlock(b.data(), b.size()).toString(); }},
    };
    return table;
}

std::vector<juce::juce_wchar> charactersOf(const juce::String& s)
{
    std::vector<juce::juce_wchar> out;
    for (auto p = s.getCharPointer(); !p.isEmpty();)
        out.push_back(p.getAndAdvance());
    return out;
}

// The characters met stepping back from the end of the text.
std::vector<juce::juce_wchar> charactersBackwards(const juce::String& s)
{
    std::vector<juce::juce_wchar> characters;
    const auto start = s.getCharPointer();
    for (auto p = start.findTerminatingNull(); p != start;)
    {
        --p;
        if (p.getAddress() < start.getAddress())
        {
            ADD_FAILURE() << "stepped back past the start";
            break;
        }
        characters.insert(characters.begin(), *p);
    }
    return characters;
}

std::string bytesOf(const juce::String& s)
{
    return std::string(s.toRawUTF8(), s.getNumBytesAsUTF8());
}

// Bytes and their null in an allocation of exactly that size, as text from outside may be: the
// address sanitizer's build reports a read of the byte before them.
template <typename Unit> std::unique_ptr<Unit[]> exactCopy(const std::vector<Unit>& units)
{
    auto copy = std::make_unique<Unit[]>(units.size() + 1); // the null is value-initialised
    std::copy(units.begin(), units.end(), copy.get());
    return copy;
}

std::unique_ptr<char[]> exactCopy(const std::string& bytes)
{
    return exactCopy(std::vector<char>(bytes.begin(), bytes.end()));
}

// The characters met stepping back from the end with the step that is told where the text begins.
std::vector<juce::juce_wchar> charactersBackwardsNoFurtherThanTheStart(const char* bytes)
{
    std::vector<juce::juce_wchar> characters;
    const juce::CharPointer_UTF8 start(bytes);
    for (auto p = start.findTerminatingNull(); p != start;)
    {
        p.stepBackNoFurtherThan(start);
        if (p.getAddress() < start.getAddress())
        {
            ADD_FAILURE() << "stepped back past the start";
            break;
        }
        characters.insert(characters.begin(), *p);
    }
    return characters;
}
} // namespace

TEST(JuceStringBytes, EveryConstructionKeepsTheBytesAndReadsEachBadByteAsAValueOfItsOwn)
{
    for (const auto& construction : constructions())
        for (const auto& sequence : sequences())
        {
            SCOPED_TRACE(std::string(construction.name) + ", " + sequence.name);
            const auto s = construction.make(sequence.bytes);
            EXPECT_EQ(bytesOf(s), sequence.bytes) << "the bytes are kept as they are";
            EXPECT_EQ(charactersOf(s), sequence.characters);
            EXPECT_EQ(s.length(), (int)sequence.characters.size());
        }
}

// What the rest of JUCE does with such a string: it reads the same characters in every encoding
// and direction, and every copy stays within the bytes the string has.
TEST(JuceStringBytes, ConversionsAndStepsAgreeWithTheDecoding)
{
    for (const auto& sequence : sequences())
    {
        SCOPED_TRACE(sequence.name);
        const auto s = juce::String::fromUTF8(sequence.bytes.c_str());
        const auto& expected = sequence.characters;

        std::vector<juce::juce_wchar> fromUtf32, fromUtf16;
        for (auto p = s.toUTF32(); !p.isEmpty();)
            fromUtf32.push_back(p.getAndAdvance());
        const juce::String throughUtf16(s.toUTF16());
        for (auto p = throughUtf16.toUTF32(); !p.isEmpty();)
            fromUtf16.push_back(p.getAndAdvance());
        EXPECT_EQ(fromUtf32, expected);
        EXPECT_EQ(fromUtf16, expected);
        // Back in UTF-8, the bytes they came from.
        EXPECT_EQ(bytesOf(throughUtf16), sequence.bytes);
        EXPECT_EQ(bytesOf(juce::String(s.toUTF32())), sequence.bytes);
        EXPECT_EQ(bytesOf(juce::String(s.toWideCharPointer())), sequence.bytes);

        // Stepping back from the end meets the same characters.
        const auto backwards = charactersBackwards(s);
        EXPECT_EQ(backwards, expected);
        for (int i = 0; i < (int)expected.size(); ++i)
            EXPECT_EQ(s[i], expected[(size_t)i]) << "character " << i;

        EXPECT_EQ(bytesOf(s.substring(0)), sequence.bytes);
        EXPECT_EQ(charactersOf(s.substring(1)),
                  std::vector<juce::juce_wchar>(expected.begin() + 1, expected.end()));
        EXPECT_EQ(bytesOf((s + "|").trimCharactersAtEnd("|")), sequence.bytes);
        EXPECT_EQ(bytesOf(juce::StringArray{s, s}.joinIntoString("")), sequence.bytes + sequence.bytes);

        // Written out, the bytes themselves: no more (no read past the end), no fewer.
        juce::MemoryOutputStream stream;
        stream << s;
        EXPECT_EQ(std::string((const char*)stream.getData(), stream.getDataSize()), sequence.bytes);
        std::vector<char> buffer(sequence.bytes.size() + 1, 'x');
        EXPECT_EQ(s.copyToUTF8(buffer.data(), buffer.size()), buffer.size());
        EXPECT_EQ(std::string(buffer.data()), sequence.bytes);

        // Case changes write the characters again: the bad bytes come back as they were.
        std::vector<juce::juce_wchar> lowered;
        for (auto c : expected)
            lowered.push_back(juce::CharacterFunctions::toLowerCase(c));
        EXPECT_EQ(charactersOf(s.toLowerCase()), lowered);
        EXPECT_EQ(bytesOf(s.toLowerCase()), bytesOf(juce::String(s.toUTF32()).toLowerCase()));

        const bool wellFormed = std::string(sequence.name).rfind("well-formed UTF-8", 0) == 0;
        EXPECT_EQ(juce::CharPointer_UTF8::isValidString(sequence.bytes.c_str(), (int)sequence.bytes.size()),
                  wellFormed);
    }
}

// A name cut short by a size limit keeps whole characters only.
TEST(JuceStringBytes, CopiesIntoASmallBufferEndOnAWholeCharacter)
{
    const auto s = juce::String::fromUTF8("ab\xc3\xa9\xe2\x82\xac\xe0z");
    const struct
    {
        size_t size;
        std::string copied;
    } cases[] = {{3, "ab"},
                 {4, "ab"},
                 {5, "ab\xc3\xa9"},
                 {7, "ab\xc3\xa9"},
                 {8, "ab\xc3\xa9\xe2\x82\xac"},
                 {9, "ab\xc3\xa9\xe2\x82\xac\xe0"},
                 {11, "ab\xc3\xa9\xe2\x82\xac\xe0z"}};
    for (const auto& c : cases)
    {
        std::vector<char> buffer(c.size + 8, 'x');
        const auto written = s.copyToUTF8(buffer.data(), c.size);
        EXPECT_EQ(std::string(buffer.data()), c.copied) << "buffer of " << c.size;
        EXPECT_EQ(written, c.copied.size() + 1) << "buffer of " << c.size;
        EXPECT_EQ(buffer[c.size], 'x') << "nothing written past a buffer of " << c.size;
    }
}

// A length given with 8-bit text bounds the bytes read: the text need not end within it.
TEST(JuceStringBytes, ALengthGivenWithTheBytesBoundsWhatIsRead)
{
    const std::string bytes = "\xc3\xa9\xe2\x82\xac\xe0";
    for (size_t length = 0; length <= bytes.size(); ++length)
    {
        const std::vector<char> unterminated(bytes.begin(), bytes.begin() + (std::ptrdiff_t)length);
        const auto s = juce::String(unterminated.data(), length);
        EXPECT_EQ(bytesOf(s), bytes.substr(0, length)) << "length " << length;
    }
}

// Names that differ only in bytes that are not UTF-8, or in such a byte against a well-formed
// character, are different names to everything that compares, hashes, sorts or keys them, and
// each keeps its own bytes through every conversion. (Read as one shared U+FFFD, "A\xe8" and
// "A\xe9" were one name, and preset stepping stopped between the two.)
TEST(JuceStringBytes, NamesThatDifferInOneByteStayApart)
{
    const struct
    {
        const char* name;
        std::string a, b;
    } cases[] = {
        {"bad byte against bad byte at the start", "\xe8NAME", "\xe9NAME"},
        {"bad byte against bad byte in the middle", "A\xe8Z.QUENDEL", "A\xe9Z.QUENDEL"},
        {"bad byte against bad byte at the end", "PRESET A\xe8", "PRESET A\xe9"},
        {"bad byte against its well-formed letter", "A\xe8", "A\xc3\xa8"},
        {"bad byte against a written U+FFFD", "CAF\xe9", "CAF\xef\xbf\xbd"},
        {"cut sequence against the whole one", "\xe2\x82 EURO", "\xe2\x82\xac EURO"},
        {"overlong null against the bad bytes swapped", "A\xc0\x80", "A\x80\xc0"},
    };
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto a = juce::String::fromUTF8(c.a.c_str()), b = juce::String::fromUTF8(c.b.c_str());
        EXPECT_NE(a, b);
        EXPECT_NE(a.compare(b), 0);
        EXPECT_EQ(a.compare(b) < 0, b.compare(a) > 0) << "one order, whichever way round";
        EXPECT_NE(a.compareIgnoreCase(b), 0);
        EXPECT_NE(a.compareNatural(b, false), 0);
        EXPECT_NE(a.compareNatural(b, true), 0);
        EXPECT_NE(a.hashCode(), b.hashCode());
        EXPECT_NE(a.hashCode64(), b.hashCode64());
        EXPECT_NE(folder.getChildFile(a), folder.getChildFile(b));
        juce::Array<juce::File> listing{folder.getChildFile(a)};
        EXPECT_FALSE(listing.contains(folder.getChildFile(b)));
        listing.removeAllInstancesOf(folder.getChildFile(b));
        EXPECT_EQ(listing.size(), 1) << "removing one leaves the other";

        for (const auto& [label, bytes, s] : {std::tuple{"a", c.a, a}, std::tuple{"b", c.b, b}})
        {
            SCOPED_TRACE(label);
            EXPECT_EQ(bytesOf(juce::String(s.toUTF16())), bytes);
            EXPECT_EQ(bytesOf(juce::String::fromUTF8(s.toUTF8())), bytes);
            EXPECT_EQ(bytesOf(juce::String(s.toUTF32())), bytes);
            EXPECT_EQ(bytesOf(s.substring(0, 1) + s.substring(1)), bytes);
            EXPECT_EQ(bytesOf(juce::String("/x/") + s).substr(3), bytes);
            EXPECT_EQ(bytesOf(s.toUpperCase()), bytes) << "upper case already";
            EXPECT_EQ(bytesOf(folder.getChildFile(s).getFileName()), bytes);
        }
    }
}

// Random bytes weighted towards the ones that make and break UTF-8 sequences: the steps forwards
// and backwards meet the same characters, as many as length() counts, and the characters written
// again (through UTF-32 and UTF-16) are the bytes. Held in an allocation of their own size, the
// bytes are walked back with nothing before them read.
namespace
{
// Up to maxSize random bytes weighted towards the ones that make and break UTF-8 sequences.
std::string hostileBytes(juce::Random& random, int minSize, int maxSize)
{
    const unsigned char alphabet[] = {'a',  0x80, 0x82, 0x8f, 0x90, 0x9f, 0xa0, 0xa9, 0xac, 0xbf, 0xc0,
                                      0xc2, 0xc3, 0xdf, 0xe0, 0xe2, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
    std::string bytes;
    const int size = minSize + random.nextInt(maxSize - minSize + 1);
    for (int i = 0; i < size; ++i)
        bytes += (char)alphabet[random.nextInt((int)sizeof(alphabet))];
    return bytes;
}

int signOf(int value)
{
    return (value > 0) - (value < 0);
}

// Where the needle's characters last occur among the text's, or -1.
int lastIndexAmong(const std::vector<juce::juce_wchar>& text, const std::vector<juce::juce_wchar>& needle,
                   bool ignoreCase)
{
    const auto same = [ignoreCase](juce::juce_wchar a, juce::juce_wchar b)
    { return ignoreCase ? juce::CharacterFunctions::compareIgnoreCase(a, b) == 0 : a == b; };
    for (int i = (int)text.size() - (int)needle.size(); i >= 0; --i)
        if (std::equal(needle.begin(), needle.end(), text.begin() + i, same))
            return i;
    return -1;
}
} // namespace

TEST(JuceStringBytes, StepsBothWaysAgreeWithLengthOnHostileBytes)
{
    juce::Random random(7);
    for (int round = 0; round < 2000; ++round)
    {
        const auto bytes = hostileBytes(random, 1, 12);
        SCOPED_TRACE(testing::PrintToString(bytes));

        const auto s = juce::String::fromUTF8(bytes.c_str());
        const auto forwards = charactersOf(s);
        ASSERT_EQ(forwards.size(), (size_t)s.length());
        const auto backwards = charactersBackwards(s);
        EXPECT_EQ(backwards, forwards);
        const auto copy = exactCopy(bytes);
        EXPECT_EQ(charactersBackwardsNoFurtherThanTheStart(copy.get()), forwards);
        EXPECT_TRUE(s.endsWith(juce::StringRef(juce::CharPointer_UTF8(copy.get()))));
        EXPECT_EQ(bytesOf(juce::String(s.toUTF32())), bytes);
        EXPECT_EQ(bytesOf(juce::String(s.toUTF16())), bytes);
        EXPECT_EQ(juce::CharPointer_UTF8::getBytesRequiredFor(s.toUTF32()), bytes.size());
    }
}

// Text from outside may begin with continuation bytes, each a character of its own. Which character
// such a byte belongs to is told by the bytes before it, so a step back onto it that looks there
// reads memory that is not the text's. JUCE's walks back through anyone's text (a StringRef) know
// where it begins and read nothing before it, and meet the characters read forwards.
TEST(JuceStringBytes, StepsBackThroughTextFromOutsideReadNothingBeforeIt)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a lone continuation byte", "\x80"},
        {"continuation bytes only", "\xa9\x82\xac"},
        {"continuation bytes before ASCII", "\xbf\x80z"},
        {"the end of a euro sign, then a whole one", "\x82\xac\xe2\x82\xac"},
        {"the end of an emoji", "\x9f\x98\x80!"},
        {"a well-formed letter", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto copy = exactCopy(c.bytes);
        const juce::StringRef fromOutside(juce::CharPointer_UTF8(copy.get()));
        const auto s = juce::String::fromUTF8(c.bytes.c_str());
        const auto characters = charactersOf(s);

        EXPECT_EQ(charactersBackwardsNoFurtherThanTheStart(copy.get()), characters);

        // Both walk the whole of the other text back to its first character.
        EXPECT_TRUE(s.endsWith(fromOutside));
        EXPECT_TRUE(s.endsWithIgnoreCase(fromOutside));
        EXPECT_TRUE((juce::String("x") + s).endsWith(fromOutside));

        // Split wherever its first character comes: the token walk steps back off a break
        // character, here the first character of all.
        juce::StringArray tokens;
        tokens.addTokens(fromOutside, juce::String::charToString(characters.front()), "");
        std::vector<std::vector<juce::juce_wchar>> expectedTokens(1);
        for (auto character : characters)
        {
            if (character == characters.front())
                expectedTokens.emplace_back();
            else
                expectedTokens.back().push_back(character);
        }
        ASSERT_EQ(tokens.size(), (int)expectedTokens.size());
        for (int i = 0; i < tokens.size(); ++i)
            EXPECT_EQ(charactersOf(tokens[i]), expectedTokens[(size_t)i]) << "token " << i;
    }
}

// The same token walk through UTF-16 text (JUCE splits the command line so on Windows): a low
// surrogate is the second half of a pair only after a high one, and a lone one at the start has
// nothing before it to look at.
TEST(JuceStringBytes, TheTokenWalkThroughUtf16ReadsNothingBeforeTheText)
{
    using Unit = juce::CharPointer_UTF16::CharType;
    const auto units = [](std::initializer_list<int> values)
    {
        std::vector<Unit> out;
        for (auto v : values)
            out.push_back((Unit)v);
        return out;
    };
    const struct
    {
        const char* name;
        std::vector<Unit> text, breakCharacters;
        size_t tokenLength; // in units
    } cases[] = {
        {"a lone low surrogate that stands for a byte, first", units({0xdce9, 'a', 'b'}), units({0xdce9}), 0},
        {"a lone low surrogate, first", units({0xde00, 'a'}), units({0xde00}), 0},
        {"a pair, first", units({0xd83d, 0xde00, 'a'}), units({0xd83d, 0xde00}), 0},
        {"a lone low surrogate before a pair", units({0xdc80, 0xd83d, 0xde00}), units({0xd83d, 0xde00}), 1},
        {"a pair, then the break", units({0xd83d, 0xde00, ' ', 'a'}), units({' '}), 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto text = exactCopy(c.text), breaks = exactCopy(c.breakCharacters),
                   quotes = exactCopy(units({}));
        const juce::CharPointer_UTF16 start(text.get());
        const auto end = juce::CharacterFunctions::findEndOfToken(
            start, juce::CharPointer_UTF16(breaks.get()), juce::CharPointer_UTF16(quotes.get()));
        EXPECT_EQ(end.getAddress() - start.getAddress(), (std::ptrdiff_t)c.tokenLength);
    }
}

// Random pairs of such texts that share their first bytes, as sorted names do, so that they
// differ inside a sequence as often as between characters: comparing them agrees with comparing
// their characters one by one, every substring holds the characters it should and is found from
// the end where it last occurs, and the conversion to UTF-32 reads the same characters, whether
// every character is one byte or not.
TEST(JuceStringBytes, ComparisonsSubstringsAndConversionsAgreeWithTheCharacters)
{
    juce::Random random(11);
    for (int round = 0; round < 2000; ++round)
    {
        const auto common = hostileBytes(random, 0, 6);
        const auto aBytes = common + hostileBytes(random, 0, 5), bBytes = common + hostileBytes(random, 0, 5);
        SCOPED_TRACE(testing::PrintToString(aBytes) + " against " + testing::PrintToString(bBytes));

        const auto a = juce::String::fromUTF8(aBytes.c_str()), b = juce::String::fromUTF8(bBytes.c_str());
        const auto aCharacters = charactersOf(a), bCharacters = charactersOf(b);
        const int expected = aCharacters < bCharacters ? -1 : bCharacters < aCharacters ? 1 : 0;
        EXPECT_EQ(signOf(a.compare(b)), expected);
        EXPECT_EQ(signOf(b.compare(a)), -expected);
        EXPECT_EQ(a == b, expected == 0);
        EXPECT_EQ(signOf(a.compare(bBytes.c_str())), expected) << "against the bytes";

        std::vector<juce::juce_wchar> fromUtf32;
        for (auto p = a.toUTF32(); !p.isEmpty();)
            fromUtf32.push_back(p.getAndAdvance());
        EXPECT_EQ(fromUtf32, aCharacters);

        const int length = (int)aCharacters.size();
        const auto part = [&](int start, int end)
        {
            start = std::clamp(start, 0, length);
            end = std::clamp(end, start, length);
            return std::vector<juce::juce_wchar>(aCharacters.begin() + start, aCharacters.begin() + end);
        };
        for (int start = -1; start <= length + 1; ++start)
        {
            EXPECT_EQ(charactersOf(a.substring(start)), part(start, length)) << "from " << start;
            for (int end = start - 1; end <= length + 1; ++end)
                EXPECT_EQ(charactersOf(a.substring(start, end)), part(start, end)) << start << " to " << end;
        }

        // The searches from the end step back through the whole text where the needle is not there.
        for (const auto& needle : {a.substring(0, 1), a.substring(length / 2, length / 2 + 2),
                                   a.substring(length - 1), b.substring(0, 2), b.substring(length / 2)})
        {
            if (needle.isEmpty())
                continue;
            SCOPED_TRACE("needle " + testing::PrintToString(bytesOf(needle)));
            const auto needleCharacters = charactersOf(needle);
            const auto expectedIndex = lastIndexAmong(aCharacters, needleCharacters, false);
            EXPECT_EQ(a.lastIndexOf(needle), expectedIndex);
            EXPECT_EQ(a.lastIndexOfIgnoreCase(needle), lastIndexAmong(aCharacters, needleCharacters, true));
            const auto upperNeedle = needle.toUpperCase();
            EXPECT_EQ(a.lastIndexOfIgnoreCase(upperNeedle),
                      lastIndexAmong(aCharacters, charactersOf(upperNeedle), true))
                << "in upper case";
            EXPECT_EQ(charactersOf(a.fromLastOccurrenceOf(needle, true, false)),
                      part(std::max(expectedIndex, 0), length))
                << "from " << expectedIndex << " (the whole text where it is not found)";
        }
    }
}

// Long texts are counted and stepped over in blocks of well-formed UTF-8, and one character at a
// time from any block that is not: texts of every form's edge values (the first and last of each
// length, the neighbours of the surrogates, U+10FFFF) with a bad byte here and there, so that long
// well-formed runs meet bad bytes at every place in a block and characters cross the blocks' edges.
namespace
{
std::string longMixedText(juce::Random& random, int maxBytes, int badBytesPerThousand)
{
    static const char* const forms[] = {"a",
                                        " ",
                                        "\xc2\x80",
                                        "\xc3\xa9",
                                        "\xdf\xbf",
                                        "\xe0\xa0\x80",
                                        "\xe0\xb8\x81",
                                        "\xe1\x80\x80",
                                        "\xed\x9f\xbf",
                                        "\xee\x80\x80",
                                        "\xef\xbf\xbf",
                                        "\xf0\x90\x80\x80",
                                        "\xf0\x9f\x98\x80",
                                        "\xf3\xbf\xbf\xbf",
                                        "\xf4\x8f\xbf\xbf"};
    static const char* const bad[] = {"\x80",
                                      "\xbf",
                                      "\xc0\x80",
                                      "\xc1",
                                      "\xc3",
                                      "\xe0\x80\x80",
                                      "\xe0\xa0",
                                      "\xed\xa0\x80",
                                      "\xf0\x80\x80\x80",
                                      "\xf0\x90\x80",
                                      "\xf4\x90\x80\x80",
                                      "\xf5",
                                      "\xff"};
    std::string bytes;
    const int size = random.nextInt(maxBytes + 1);
    while ((int)bytes.size() < size)
    {
        if (random.nextInt(1000) < badBytesPerThousand)
            bytes += bad[random.nextInt((int)std::size(bad))];
        else
            bytes += forms[random.nextInt((int)std::size(forms))];
    }
    return bytes;
}

// Where the needle's characters first occur among the text's at or after start, or -1.
int indexAmong(const std::vector<juce::juce_wchar>& text, const std::vector<juce::juce_wchar>& needle,
               int start, bool ignoreCase = false)
{
    const auto same = [ignoreCase](juce::juce_wchar a, juce::juce_wchar b)
    { return ignoreCase ? juce::CharacterFunctions::compareIgnoreCase(a, b) == 0 : a == b; };
    const auto from = text.begin() + std::clamp(start, 0, (int)text.size());
    const auto found = std::search(from, text.end(), needle.begin(), needle.end(), same);
    return found == text.end() && !needle.empty() ? -1 : (int)(found - text.begin());
}
} // namespace

TEST(JuceStringBytes, LongTextsAreCountedAndSteppedOverAsCharacterByCharacter)
{
    juce::Random random(19);
    for (int round = 0; round < 3000; ++round)
    {
        const auto bytes = longMixedText(random, 300, round % 3 == 0 ? 0 : round % 3 == 1 ? 10 : 150);
        SCOPED_TRACE(testing::PrintToString(bytes));

        const auto s = juce::String::fromUTF8(bytes.c_str());
        const auto characters = charactersOf(s);
        const int length = (int)characters.size();
        ASSERT_EQ(s.length(), length);
        const auto copy = exactCopy(bytes);
        EXPECT_EQ(juce::CharPointer_UTF8(copy.get()).length(), (size_t)length);
        EXPECT_EQ(bytesOf(juce::String(s.toUTF32())), bytes);
        auto upper = characters;
        std::transform(upper.begin(), upper.end(), upper.begin(), juce::CharacterFunctions::toUpperCase);
        EXPECT_EQ(charactersOf(s.toUpperCase()), upper);

        const auto part = [&](int start, int end)
        {
            start = std::clamp(start, 0, length);
            end = std::clamp(end, start, length);
            return std::vector<juce::juce_wchar>(characters.begin() + start, characters.begin() + end);
        };
        for (const int start : {-1, 0, 1, 15, 16, 17, 31, 32, 33, 34, length / 3, length - 33, length - 1,
                                length, length + 1, random.nextInt(length + 1)})
        {
            EXPECT_EQ(charactersOf(s.substring(start)), part(start, length)) << "from " << start;
            for (const int count : {0, 1, 32, 33, 34, 47, 48, 49, 100, 1000})
                EXPECT_EQ(charactersOf(s.substring(start, start + count)), part(start, start + count))
                    << start << " and " << count << " more";
        }

        // A well-formed word from the text, found from a place and replaced all through it by another.
        if (length < 2)
            continue;
        const auto wordStart = random.nextInt(length - 1);
        const auto word = s.substring(wordStart, wordStart + 1 + random.nextInt(3));
        const auto wordCharacters = charactersOf(word);
        if (std::any_of(wordCharacters.begin(), wordCharacters.end(),
                        [](auto c) { return c >= 0xdc80 && c <= 0xdcff; }))
            continue;
        const auto upperWord = word.toUpperCase();
        const auto upperWordCharacters = charactersOf(upperWord);
        for (const int from : {0, 1, 33, wordStart, wordStart + 1, length})
        {
            EXPECT_EQ(s.indexOf(from, word), indexAmong(characters, wordCharacters, from)) << "from " << from;
            EXPECT_EQ(s.indexOfIgnoreCase(from, upperWord),
                      indexAmong(characters, upperWordCharacters, from, true))
                << "in upper case from " << from;
        }
        EXPECT_TRUE(s.containsIgnoreCase(upperWord));
        EXPECT_EQ(s.getCharPointer().indexOf(juce::CharPointer_UTF8("")), 0);
        EXPECT_EQ(juce::CharacterFunctions::indexOfIgnoreCase(s.getCharPointer(), juce::CharPointer_UTF8("")),
                  0);

        const juce::String other = juce::CharPointer_UTF8("\xe0\xb8\x81x\xf0\x9f\x98\x80");
        auto expected = characters;
        const auto otherCharacters = charactersOf(other);
        for (int i = indexAmong(expected, wordCharacters, 0); i >= 0;
             i = indexAmong(expected, wordCharacters, i + (int)otherCharacters.size()))
        {
            expected.erase(expected.begin() + i, expected.begin() + i + (int)wordCharacters.size());
            expected.insert(expected.begin() + i, otherCharacters.begin(), otherCharacters.end());
        }
        EXPECT_EQ(charactersOf(s.replace(word, other)), expected)
            << "replacing " << testing::PrintToString(bytesOf(word));
    }
}
