// Documents built to break the reader: nested deeper than JUCE's recursive parser survives, full
// of entities that its reader appends one character at a time, or with texts of any length. The
// reader refuses what is out of bounds before JUCE parses it, and the writer never produces it.

#include "state_support.h"

#include "processor/api/SafeXml.h"

#include <limits>
#include <string>

using statetest::FakeStateTarget;

namespace
{
juce::String repeated(const juce::String& piece, int times)
{
    // Built as one std::string: appending to a juce::String piece by piece copies it each time.
    const std::string one(piece.toRawUTF8());
    std::string text;
    text.reserve(one.size() * (size_t)times);
    for (int i = 0; i < times; ++i)
        text += one;
    return juce::String::fromUTF8(text.data(), (int)text.size());
}

// levels elements, each inside the one before, in a "zarn" root.
juce::String nested(int levels)
{
    return "<zarn>" + repeated("<a>", levels - 1) + repeated("</a>", levels - 1) + "</zarn>";
}

juce::String withAttribute(const juce::String& value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zarn a=\"" + value + "\"><b/></zarn>";
}
} // namespace

TEST(SafeXml, ReadsOnlyPlainDocumentsWithinItsBounds)
{
    struct Case
    {
        const char* label;
        juce::String text;
        bool readable;
    };
    const Case cases[] = {
        {"nesting at the bound", nested(SafeXml::maxDepth), true},
        {"nesting one past the bound", nested(SafeXml::maxDepth + 1), false},
        {"nesting that overflows the parser's stack", nested(30000), false},
        {"siblings do not add up", "<zarn>" + repeated("<a/><b x=\"1\"></b>", 5000) + "</zarn>", true},
        {"comments, CDATA and text", "<!-- c --><zarn>t<![CDATA[<a><a>]]><!-- <a><a> --><b/>&lt;a&gt;</zarn>",
         true},
        {"attributes in either quotes, spaced around '='", "<zarn a = 'x\"' b=\"y'\"/>", true},
        // Markup JUCE would read differently from a reader of XML: each is refused.
        {"unquoted attribute hiding elements", "<zarn><a b=x\"<c><c><c>\"/></zarn>", false},
        {"attribute without a value", "<zarn><a b><c></c></a></zarn>", false},
        {"'<' inside an attribute", "<zarn a=\"<b>\"/>", false},
        {"a gap after '<'", "<zarn>< a></a></zarn>", false},
        {"document type declaration", "<!DOCTYPE z [<!ENTITY e \"<a><a>\">]><zarn>&e;</zarn>", false},
        {"entity of unknown name", "<zarn>&e;</zarn>", false},
        {"entity name holding markup", "<zarn>&<a><a>;</zarn>", false},
        {"character reference to 0", "<zarn a=\"&#0;\"/>", false},
        {"character reference past Unicode", "<zarn a=\"&#x110000;\"/>", false},
        {"named and numeric references", "<zarn a=\"&AMP;&quot;&apos;&#10;&#x1F600;\"/>", true},
        {"second declaration", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><zarn/>", false},
        {"unclosed root", "<zarn><a></a>", false},
        {"close tag at the top", "</zarn><zarn/>", false},
        // Entity references and size.
        {"entities at the bound", withAttribute(repeated("&#1;", SafeXml::maxEntities)), true},
        {"entities past the bound", withAttribute(repeated("&#1;", SafeXml::maxEntities + 1)), false},
        {"size at the bound",
         withAttribute(repeated("x", (int)SafeXml::maxDocumentSize - withAttribute({}).length())), true},
        {"size past the bound",
         withAttribute(repeated("x", (int)SafeXml::maxDocumentSize - withAttribute({}).length() + 1)), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SafeXml::isReadable(c.text), c.readable);
        EXPECT_EQ(SafeXml::parse(c.text) != nullptr, c.readable);
    }

    // The host's road: the same bound on the framework's binary state.
    juce::MemoryOutputStream blob;
    const auto deep = nested(30000);
    blob.writeInt(0x21324356);
    blob.writeInt((int)deep.getNumBytesAsUTF8() + 1);
    blob << deep;
    blob.writeByte(0);
    EXPECT_EQ(SafeXml::fromBinary(blob.getData(), (int)blob.getDataSize()), nullptr);
}

// What JUCE's writer makes of every character a text may hold is read back whole.
TEST(SafeXml, ReadsWhatTheFrameworkWrites)
{
    juce::String every;
    for (juce::juce_wchar c = 1; c < 0x3000; ++c)
        every += juce::String::charToString(c);
    every += juce::String::charToString(0x1f600);

    juce::XmlElement root("zarn");
    root.setAttribute("text", every);
    auto* child = root.createNewChildElement("child");
    child->addTextElement(every);
    child->createNewChildElement("empty");

    for (const auto& text : {root.toString(), root.toString(juce::XmlElement::TextFormat().singleLine())})
    {
        const auto parsed = SafeXml::parse(text);
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(parsed->getStringAttribute("text"), every);
    }
}

// A state whose texts are huge: the writer cuts each to the length the reader keeps, so the
// document stays inside the reader's bounds and reads back with the same (cut) texts.
TEST(StateDocumentTexts, AreCutToTheBoundWhenWrittenAndWhenRead)
{
    // Control characters, each of which the writer turns into an entity reference.
    const auto huge = repeated(juce::String::charToString(1), 1 << 20);
    const auto cut = huge.substring(0, SafeXml::maxTextLength);

    FakeStateTarget source;
    source.setProgramPath(huge);
    source.setProgramCategory(huge);
    source.setTuningName(huge);
    auto data = source.getPresetData();
    data.author = data.description = data.bankKey = huge;
    data.tags = juce::StringArray(huge);
    source.setPresetData(data);

    const auto document = StateDocument::write(source, huge);
    for (const auto& text : {document->toString(juce::XmlElement::TextFormat().singleLine()),
                             StateDocument::toPresetFileText(*document)})
    {
        EXPECT_LE(text.getNumBytesAsUTF8(), (size_t)SafeXml::maxDocumentSize);
        const auto parsed = SafeXml::parse(text);
        ASSERT_NE(parsed, nullptr) << "the writer made a document the reader refuses";

        FakeStateTarget restored;
        StateDocument::read(restored, parsed.get(), {}, false);
        EXPECT_EQ(restored.getProgramName(), cut);
        EXPECT_EQ(restored.getProgramCategory(), cut);
        EXPECT_EQ(restored.getProgramPath(), cut);
        EXPECT_EQ(restored.getTuningName(), cut);
        const auto read = restored.getPresetData();
        EXPECT_EQ(read.author, cut);
        EXPECT_EQ(read.description, cut);
        EXPECT_EQ(read.bankKey, cut);
        EXPECT_EQ(read.tags, juce::StringArray(cut));
    }

    // A document within the size bound whose texts are longer than the reader keeps.
    juce::XmlElement longTexts("zarn");
    auto* program = longTexts.createNewChildElement("programs")->createNewChildElement("program");
    const auto long1 = repeated("n", SafeXml::maxTextLength * 4);
    program->setAttribute("programname", long1);
    FakeStateTarget restored;
    StateDocument::read(restored, SafeXml::parse(longTexts.toString()).get(), {}, false);
    EXPECT_EQ(restored.getProgramName(), long1.substring(0, SafeXml::maxTextLength));
}
