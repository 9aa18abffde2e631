// Bytes from outside (file names above all) are not promised to be UTF-8. Every way JUCE makes a
// String from 8-bit text keeps the bytes as they are, within its allocation (the address
// sanitizer's build instruments juce_core, where the copies are made), and reads each sequence that
// is not well-formed UTF-8 as U+FFFD: never as U+0000, never ending the text there.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr juce::juce_wchar r = 0xfffd;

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
         {'V', 'o', 'i', 'l', r, '/', 'M', '/', 'M'}},
        {"Latin-1 a-grave (lone E0) at the end", "Voil\xe0", {'V', 'o', 'i', 'l', r}},
        {"Latin-1 A-grave (lone C0)", "\xc0x", {r, 'x'}},
        {"Latin-1 eth (lone F0)", "\xf0zz", {r, 'z', 'z'}},
        {"CP1252 euro sign (lone 80)", "5 \x80", {'5', ' ', r}},
        {"lone continuation bytes", "\xbf\x80\xbf", {r, r, r}},
        {"bytes that never occur in UTF-8", "\xfe\xff\xf8", {r, r, r}},
        {"overlong null",
         "a\xc0\x80"
         "bbbbbbbb",
         std::vector<juce::juce_wchar>{'a', r, r} + repeatedCharacters({'b'}, 8)},
        {"overlong two-byte '<'", "\xc1\xbc", {r, r}},
        {"overlong three-byte form", "\xe0\x80\xaf!", {r, r, r, '!'}},
        {"overlong four-byte form", "\xf0\x8f\xbf\xbf", {r, r, r, r}},
        {"encoded surrogate", "s\xed\xa0\x80z", {'s', r, r, r, 'z'}},
        {"value past U+10FFFF", "\xf4\x90\x80\x80", {r, r, r, r}},
        {"two-byte sequence cut at the end", "cut\xc3", {'c', 'u', 't', r}},
        {"three-byte sequence cut at the end", "cut\xe2\x82", {'c', 'u', 't', r}},
        {"four-byte sequence cut at the end", "\xf0\x9f\x98", {r}},
        {"sequence cut by the next character", "\xe2\x82x\xf0\x9f\x98y", {r, 'x', r, 'y'}},
        {"many overlong nulls", "a" + repeatedBytes("\xc0\x80", 64) + "z",
         std::vector<juce::juce_wchar>{'a'} + repeatedCharacters({r, r}, 64) +
             std::vector<juce::juce_wchar>{'z'}},
        {"many lone lead bytes", repeatedBytes("\xe0", 100), repeatedCharacters({r}, 100)},
        {"well-formed UTF-8",
         "ok \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd \xf4\x8f\xbf\xbf",
         {'o', 'k', ' ', 0xe9, ' ', 0x20ac, ' ', 0x1f600, ' ', 0xfffd, ' ', 0x10ffff}},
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

std::string bytesOf(const juce::String& s)
{
    return std::string(s.toRawUTF8(), s.getNumBytesAsUTF8());
}
} // namespace

TEST(JuceStringBytes, EveryConstructionKeepsTheBytesAndReadsBadSequencesAsReplacementCharacters)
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

        // Stepping back from the end meets the same characters.
        std::vector<juce::juce_wchar> backwards;
        const auto start = s.getCharPointer();
        for (auto p = start.findTerminatingNull(); p != start;)
        {
            --p;
            ASSERT_GE(p.getAddress(), start.getAddress()) << "stepped back past the start";
            backwards.insert(backwards.begin(), *p);
        }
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

        // Case changes write the characters again: the bad sequences become U+FFFD.
        EXPECT_EQ(charactersOf(s.toLowerCase()), charactersOf(juce::String(s.toUTF32()).toLowerCase()));

        const bool wellFormed = std::string(sequence.name) == "well-formed UTF-8";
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
