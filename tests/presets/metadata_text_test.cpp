/*
 * Checks that editing a preset's metadata through PresetFileActions::writeMetadata either leaves a
 * file SafeXml reads back with everything it held, or is refused with the file's bytes unchanged.
 * Each test writes a preset into a temporary folder, applies a MetadataEdits whose flags pick the
 * fields to change, and then parses the result again with SafeXml. presetFromAnotherTool builds
 * documents by hand rather than through JUCE's writer, so texts can sit just inside the reader's
 * bounds (maxEntities, maxDocumentSize, maxTextLength). presetFileBytes reads a file back byte for
 * byte, which is how a refused write is shown to have touched nothing.
 */
#include <gtest/gtest.h>

#include "presets/PresetFileActions.h"
#include "presets/PresetMetadata.h"
#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"
#include "support/TestPaths.h"

#include <string>
#include <utility>
#include <vector>

// Whatever a user types or pastes into the browser's metadata fields, the preset file it is saved
// into still reads: a text XML cannot hold would otherwise make the whole preset unreadable.
TEST(MetadataTexts, AnyTypedTextLeavesThePresetReadable)
{
    // Zero-terminated UTF-32 arrays: 0xD800 is a lone high surrogate and 0x110000 is one past the
    // last code point, each set between two ordinary letters so the bad value sits inside a text.
    const juce::juce_wchar surrogate[] = {'a', 0xD800, 'b', 0};
    const juce::juce_wchar beyondUnicode[] = {'a', 0x110000, 'b', 0};
    struct Case
    {
        const char* what;
        juce::String typed;
    };
    // Each case's text is given to author, description and soundbank at once, so all three
    // attributes must survive the same input.
    const Case cases[] = {
        {"markup characters", "<a href=\"x\">&amp; 'q'</a>"},
        {"control characters", juce::String("a") + juce::String::charToString(1) + "b\tc"},
        {"a lone surrogate", juce::String(juce::CharPointer_UTF32(surrogate))},
        {"a value past U+10FFFF", juce::String(juce::CharPointer_UTF32(beyondUnicode))},
        {"a very long text", juce::String::repeatedString("long ", 4000)},
    };

    const auto folder = testpaths::freshFolder("metadata");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto preset = folder.getChildFile("Pad.quendel");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The preset is rewritten at the start of every case, so each edit starts from the same
        // minimal document rather than from the previous case's output.
        ASSERT_TRUE(preset.replaceWithText("<zarn version=\"3.0\"><programs><program programname=\"Pad\"/>"
                                           "</programs></zarn>"));
        PresetFileActions::MetadataEdits edits;
        edits.authorChanged = edits.descriptionChanged = edits.soundbankChanged = true;
        edits.author = edits.description = edits.soundbank = c.typed;
        ASSERT_EQ(PresetFileActions::writeMetadata(preset, edits), PresetFileActions::WriteResult::written);

        const auto document = SafeXml::parseFile(preset);
        ASSERT_NE(document, nullptr) << "the preset no longer reads";
        // The expected value is what SafeXml::writableText makes of the typed text, so the test
        // accepts the writer's handling of characters XML cannot hold, but no other change.
        EXPECT_EQ(document->getStringAttribute(DescriptionXmlName), SafeXml::writableText(c.typed));
    }
    folder.deleteRecursively();
}

namespace
{
// A preset as another tool may write it: the root's attributes as given, raw in UTF-8 with only
// '&', '<' and '"' escaped, and an optional text element.
std::string presetFromAnotherTool(const std::vector<std::pair<juce::String, juce::String>>& rootAttributes,
                                  const juce::String& textElement = {})
{
    // Works on UTF-8 bytes, so multibyte characters, '>', tabs and control bytes pass through raw.
    // For example "a&<" becomes "a&amp;&lt;".
    const auto escaped = [](const juce::String& value)
    {
        std::string text;
        for (const auto* c = value.toRawUTF8(); *c != 0; ++c)
            text += *c == '&' ? "&amp;" : *c == '<' ? "&lt;" : *c == '"' ? "&quot;" : std::string(1, *c);
        return text;
    };
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<zarn version=\"3.0\"";
    // Attributes are written in the order given, each preceded by a space, after the root's own
    // version attribute.
    for (const auto& [name, value] : rootAttributes)
        out += std::string(" ") + name.toRawUTF8() + "=\"" + escaped(value) + "\"";
    out += "><programs><program programname=\"Pad\"/></programs>";
    // An empty textElement, the default, writes no notes element at all.
    if (textElement.isNotEmpty())
        out += "<notes>" + escaped(textElement) + "</notes>";
    out += "</zarn>\n";
    return out;
}

std::string presetFileBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    // The size comes from the block, so embedded zero bytes are kept and the comparison with the
    // written document is exact.
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}
} // namespace

// Presets from other tools that the reader takes, with long texts JUCE's writer would make a
// reference of every character of: an edit of their metadata either leaves a preset that reads
// back with everything it held, or, where the edited document would pass the reader's bounds
// however it is written, is refused with the file left as it was (the browser then says so).
TEST(MetadataTexts, AnEditedPresetReadsBackOrIsNotWritten)
{
    using Result = PresetFileActions::WriteResult;
    // 70,000 copies of a two-byte UTF-8 letter make 140,000 bytes in one attribute.
    const auto cyrillic = juce::String::repeatedString(juce::String::fromUTF8("\xd0\x96"), 70000);
    const auto carets = juce::String::repeatedString("^", 70000);
    const auto closers = juce::String::repeatedString(">", 300000);
    const auto tabs = juce::String::repeatedString("\t", 70000);
    // The file already holds maxEntities - 100 references ("&amp;"). The edit's 200 '<' in the
    // author would add 200 more, reaching maxEntities + 100.
    const auto ampersands = juce::String::repeatedString("&", SafeXml::maxEntities - 100);
    // Each repeat is three characters, so each attribute holds 90,000 characters, and the same
    // text goes into two attributes.
    const auto mixed = juce::String::repeatedString(juce::String::fromUTF8("\xe2\x82\xac`^"), 30000);
    struct Case
    {
        const char* what;
        std::string document;
        juce::String author; // the edit: a new author
        Result expected;
    };
    const Case cases[] = {
        {"70,000 Cyrillic letters in the description", presetFromAnotherTool({{"description", cyrillic}}),
         "Ann", Result::written},
        {"70,000 carets in the description", presetFromAnotherTool({{"description", carets}}), "Ann",
         Result::written},
        {"300,000 '>' in the description", presetFromAnotherTool({{"description", closers}}), "Ann",
         Result::written},
        {"euro signs, backticks and carets in two texts, within every bound once written in UTF-8",
         presetFromAnotherTool({{"description", mixed}, {"comment", mixed}}), "Ann", Result::written},
        {"70,000 tabs, each a reference in any attribute's value",
         presetFromAnotherTool({{"description", tabs}}), "Ann", Result::tooLarge},
        {"'&' just below the reader's entity bound, the edit passing it",
         presetFromAnotherTool({{"comment", ampersands}}), juce::String::repeatedString("<", 200),
         Result::tooLarge},
        {"300,000 '>' in a text, where each is written as a reference", presetFromAnotherTool({}, closers),
         "Ann", Result::tooLarge},
        {"a file just below the reader's size bound, the edit passing it",
         presetFromAnotherTool(
             {{"comment", juce::String::repeatedString("a", (int)SafeXml::maxDocumentSize - 250)}}),
         juce::String::repeatedString("a", 300), Result::tooLarge},
    };

    // The TemporaryFile supplies only a unique path; the folder is created at it.
    const juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto preset = folder.getChildFile("Pad.quendel");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(preset.replaceWithData(c.document.data(), c.document.size()));
        // The original is parsed before the edit so the edited document can be compared with it
        // afterwards.
        const auto original = SafeXml::parseFile(preset);
        ASSERT_NE(original, nullptr) << "the reader takes the preset as the other tool wrote it";

        PresetFileActions::MetadataEdits edits;
        edits.authorChanged = true;
        edits.author = c.author;
        const auto result = PresetFileActions::writeMetadata(preset, edits);
        EXPECT_EQ(result, c.expected);
        if (result != Result::written)
        {
            // A refused write must leave the exact bytes the case wrote, not just a document
            // equivalent to them.
            EXPECT_TRUE(presetFileBytes(preset) == c.document) << "the file is left as it was";
            continue;
        }
        const auto document = SafeXml::parseFile(preset);
        EXPECT_NE(document, nullptr) << "reported saved, but the preset no longer reads";
        if (document == nullptr)
            continue;
        EXPECT_EQ(document->getStringAttribute(AuthorXmlName), c.author);
        // Giving the original the new author yields the document the edit should produce. Passing
        // false to isEquivalentTo makes attribute order count as well.
        original->setAttribute(AuthorXmlName, c.author);
        EXPECT_TRUE(document->isEquivalentTo(original.get(), false)) << "every other text is kept";
    }
    folder.deleteRecursively();
}

// A description from another tool longer than a preset keeps: read, it is cut and marked so (the
// browser's field then says so); an edit of any other field leaves the whole of it in the file.
TEST(MetadataTexts, ADescriptionLongerThanAPresetKeepsIsMarkedCutAndKeptByOtherEdits)
{
    // The source string is 6,000 digits, so text(length) serves lengths up to 6,000. For example,
    // text(12) is "012345678901".
    const auto text = [](int length)
    { return juce::String::repeatedString("0123456789", 600).substring(0, length); };
    // The cases are exactly at the bound, one character past it, and far past it.
    for (const int length : {SafeXml::maxTextLength, SafeXml::maxTextLength + 1, 5000})
    {
        SCOPED_TRACE(juce::String(length) + " characters");
        const auto document = SafeXml::parse(presetFromAnotherTool({{"description", text(length)}}));
        ASSERT_NE(document, nullptr);
        PresetData data;
        PresetMetadata::loadXmlData(document.get(), data);
        EXPECT_EQ(data.description, text(juce::jmin(length, SafeXml::maxTextLength)));
        EXPECT_EQ(data.descriptionCut, length > SafeXml::maxTextLength);
    }

    struct Case
    {
        const char* field;
        // Pointers to members let one loop set any flag and value pair of MetadataEdits.
        bool PresetFileActions::MetadataEdits::*changed;
        juce::String PresetFileActions::MetadataEdits::*value;
    };
    using Edits = PresetFileActions::MetadataEdits;
    const Case cases[] = {
        {"author", &Edits::authorChanged, &Edits::author},
        {"soundbank", &Edits::soundbankChanged, &Edits::soundbank},
        {"tags", &Edits::tagsChanged, &Edits::tags},
    };
    const juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto preset = folder.getChildFile("Pad.quendel");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.field);
        // The 5,000-character description is rewritten before each case, so every edit starts from
        // the uncut text.
        const auto written = presetFromAnotherTool({{"description", text(5000)}});
        ASSERT_TRUE(preset.replaceWithData(written.data(), written.size()));
        Edits edits;
        edits.*c.changed = true;
        edits.*c.value = "Edited";
        ASSERT_EQ(PresetFileActions::writeMetadata(preset, edits), PresetFileActions::WriteResult::written);
        const auto document = SafeXml::parseFile(preset);
        ASSERT_NE(document, nullptr);
        // The file must still hold all 5,000 characters, not the maxTextLength characters the
        // reader keeps.
        EXPECT_EQ(document->getStringAttribute(DescriptionXmlName), text(5000));
    }
    folder.deleteRecursively();
}
