#include <gtest/gtest.h>

#include "presets/PresetFileActions.h"
#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"

// Whatever a user types or pastes into the browser's metadata fields, the preset file it is saved
// into still reads: a text XML cannot hold would otherwise make the whole preset unreadable.
TEST(MetadataTexts, AnyTypedTextLeavesThePresetReadable)
{
    const juce::juce_wchar surrogate[] = {'a', 0xD800, 'b', 0};
    const juce::juce_wchar beyondUnicode[] = {'a', 0x110000, 'b', 0};
    struct Case
    {
        const char* what;
        juce::String typed;
    };
    const Case cases[] = {
        {"markup characters", "<a href=\"x\">&amp; 'q'</a>"},
        {"control characters", juce::String("a") + juce::String::charToString(1) + "b\tc"},
        {"a lone surrogate", juce::String(juce::CharPointer_UTF32(surrogate))},
        {"a value past U+10FFFF", juce::String(juce::CharPointer_UTF32(beyondUnicode))},
        {"a very long text", juce::String::repeatedString("long ", 4000)},
    };

    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("quendel-metadata", "", false);
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto preset = folder.getChildFile("Pad.quendel");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(preset.replaceWithText("<zarn version=\"3.0\"><programs><program programname=\"Pad\"/>"
                                           "</programs></zarn>"));
        PresetFileActions::MetadataEdits edits;
        edits.authorChanged = edits.descriptionChanged = edits.soundbankChanged = true;
        edits.author = edits.description = edits.soundbank = c.typed;
        ASSERT_EQ(PresetFileActions::writeMetadata(preset, edits), PresetFileActions::WriteResult::written);

        const auto document = SafeXml::parseFile(preset);
        ASSERT_NE(document, nullptr) << "the preset no longer reads";
        EXPECT_EQ(document->getStringAttribute(DescriptionXmlName), SafeXml::writableText(c.typed));
    }
    folder.deleteRecursively();
}
