// The text the program writes its documents in (SafeXml::toText): JUCE's layout, with texts in
// UTF-8 and references only where XML needs them, so that whatever the program writes reads back
// in its own reader and in JUCE's.

#include "state_support.h"

#include "processor/api/SafeXml.h"

#include <string>

using statetest::FakeStateTarget;

namespace
{
// A document of the shapes the program writes: wrapped attributes, nesting, an empty element and
// text, all in plain ASCII that both writers leave as it is.
std::unique_ptr<juce::XmlElement> plainDocument()
{
    auto root = std::make_unique<juce::XmlElement>("zarn");
    root->setAttribute("version", 3.0);
    root->setAttribute("author", "Ann & Bob <duo 'q' \"x\"");
    for (int i = 0; i < 12; ++i)
        root->setAttribute("parameter" + juce::String(i), i * 0.125);
    auto* program = root->createNewChildElement("programs")->createNewChildElement("program");
    program->setAttribute("programname", "Pad");
    program->createNewChildElement("sequencer")->createNewChildElement("step")->setAttribute("pause", "0");
    auto* notes = root->createNewChildElement("notes");
    notes->addTextElement("one & two < three");
    notes->createNewChildElement("b");
    return root;
}
} // namespace

TEST(DocumentText, PlainDocumentsAreLaidOutByteForByteAsJuceWritesThem)
{
    const auto document = plainDocument();
    EXPECT_EQ(SafeXml::toText(*document), document->toString());
    EXPECT_EQ(SafeXml::toText(*document, SafeXml::Layout::singleLine),
              document->toString(juce::XmlElement::TextFormat().singleLine()));

    juce::MemoryBlock ours, theirs;
    SafeXml::toBinary(*document, ours);
    juce::AudioProcessor::copyXmlToBinary(*document, theirs);
    EXPECT_TRUE(ours == theirs) << "the host's state is stored as the framework stores it";
}

// Each text as an attribute's value and as an element's text: how it is written, and that both
// readers read back what was set.
TEST(DocumentText, TextsAreUtf8WithReferencesOnlyWhereXmlNeedsThem)
{
    const juce::juce_wchar surrogate[] = {'a', 0xD800, 'b', 0};
    const auto cyrillic = juce::String::fromUTF8("\xd0\x96\xd0\xb8\xd0\xb2");
    const auto euroAndEmoji = juce::String::fromUTF8("\xe2\x82\xac \xf0\x9f\x8e\xb9");
    struct Case
    {
        const char* what;
        juce::String text;
        const char* asAttribute; // how the value stands between its quotes
        const char* asText;      // how the element's text is written (in the file layout)
        juce::String readBack;   // what both readers make of it, as an attribute's value
    };
    const Case cases[] = {
        {"Cyrillic", cyrillic, "\xd0\x96\xd0\xb8\xd0\xb2", "\xd0\x96\xd0\xb8\xd0\xb2", cyrillic},
        {"outside the BMP", euroAndEmoji, "\xe2\x82\xac \xf0\x9f\x8e\xb9", "\xe2\x82\xac \xf0\x9f\x8e\xb9",
         euroAndEmoji},
        {"ASCII JUCE escapes", "^`~|", "^`~|", "^`~|", "^`~|"},
        {"markup", "a&b<c>d\"e'f", "a&amp;b&lt;c>d&quot;e'f", "a&amp;b&lt;c&gt;d\"e'f", "a&b<c>d\"e'f"},
        {"the end of a CDATA section", "]]>", "]]>", "]]&gt;", "]]>"},
        {"white space", "a\tb\nc\rd", "a&#9;b&#10;c&#13;d", "a\tb\r\nc&#13;d", "a\tb\nc\rd"},
        {"other control characters", "\x01\x1f\x7f", "&#1;&#31;\x7f", "&#1;&#31;\x7f", "\x01\x1f\x7f"},
        {"a lone surrogate", juce::String(juce::CharPointer_UTF32(surrogate)),
         "a\xef\xbf\xbd"
         "b",
         "a\xef\xbf\xbd"
         "b",
         juce::String::fromUTF8("a\xef\xbf\xbd"
                                "b")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::XmlElement root("zarn");
        root.setAttribute("a", c.text);
        root.createNewChildElement("t")->addTextElement(c.text);
        const auto text = SafeXml::toText(root);
        EXPECT_TRUE(text.contains(" a=\"" + juce::String::fromUTF8(c.asAttribute) + "\"")) << text;
        EXPECT_TRUE(text.contains("<t>" + juce::String::fromUTF8(c.asText) + "</t>")) << text;

        for (const auto& read : {SafeXml::parse(text), juce::parseXML(text)})
        {
            ASSERT_NE(read, nullptr) << text;
            EXPECT_EQ(read->getStringAttribute("a"), c.readBack);
            EXPECT_EQ(read->getChildByName("t")->getAllSubText(), c.readBack);
        }
    }
}

// The host's state, every text at the longest a document keeps and made of letters JUCE's writer
// turns into references: the program's state reads back, at a fraction of that writer's size.
TEST(DocumentText, TheLongestStateReadsBackAndStaysSmall)
{
    const auto longest =
        juce::String::repeatedString(juce::String::fromUTF8("\xd0\x96"), SafeXml::maxTextLength);
    FakeStateTarget source;
    source.setProgramPath(longest);
    source.setProgramCategory(longest);
    source.setTuningName(longest);
    auto data = source.getPresetData();
    data.author = data.description = data.bankKey = longest;
    data.tags = juce::StringArray(longest);
    source.setPresetData(data);
    const auto document = StateDocument::write(source, longest);

    juce::MemoryBlock ours, theirs;
    SafeXml::toBinary(*document, ours);
    juce::AudioProcessor::copyXmlToBinary(*document, theirs);
    EXPECT_LT(ours.getSize() * 2, theirs.getSize());

    const auto read = SafeXml::fromBinary(ours.getData(), (int)ours.getSize());
    ASSERT_NE(read, nullptr);
    FakeStateTarget restored;
    StateDocument::read(restored, read.get(), {}, false);
    EXPECT_EQ(restored.getProgramName(), longest);
    EXPECT_EQ(restored.getPresetData().description, longest);
    EXPECT_EQ(restored.getTuningName(), longest);
}
