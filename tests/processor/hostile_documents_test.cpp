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

// A state whose texts are huge, written with every text cut (MetadataTexts::cut): the writer cuts
// each to the length the reader keeps of a name, so the document stays inside the reader's bounds
// and reads back with the same (cut) texts.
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
                             SafeXml::toText(*document, SafeXml::Layout::singleLine),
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

// The metadata texts go whole where the document stays within the reader's bounds; where it would
// not, as few of them are cut as will do, and the document reads back with the others whole.
TEST(StateDocumentTexts, MetadataTextsAreCutOnlyWhereTheDocumentWouldPassTheBounds)
{
    // Each tab is a reference once written; the letters are plain, but many.
    const auto tabs = repeated("\t", SafeXml::maxEntities + 5000);
    const auto letters = repeated("x", 700000);
    const auto fiveThousand = repeated("0123456789", 500);
    struct Case
    {
        const char* label;
        juce::String author, description, bankKey;
        juce::StringArray cut;
    };
    const Case cases[] = {
        {"5,000 characters each", fiveThousand, fiveThousand, fiveThousand, {}},
        {"references past the bound in one", fiveThousand, tabs, fiveThousand, {"description"}},
        {"past the size bound too, which the larger text alone does not cure",
         letters,
         tabs,
         {},
         {"description"}},
        {"references past the bound in either", tabs, tabs, {}, {"author", "description"}},
    };
    for (const auto layout : {SafeXml::Layout::file, SafeXml::Layout::singleLine})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(c.label) + (layout == SafeXml::Layout::file ? ", file" : ", state"));
            FakeStateTarget source;
            auto data = source.getPresetData();
            data.author = c.author;
            data.description = c.description;
            data.bankKey = c.bankKey;
            source.setPresetData(data);

            const auto written = StateDocument::writeText(source, {}, layout);
            EXPECT_EQ(written.cutTexts, c.cut);
            const auto parsed = SafeXml::parse(written.text);
            ASSERT_NE(parsed, nullptr) << "the writer made a document the reader refuses";

            FakeStateTarget restored;
            StateDocument::read(restored, parsed.get(), {}, false);
            const auto read = restored.getPresetData();
            const auto expected = [&c](const juce::String& name, const juce::String& whole)
            { return c.cut.contains(name) ? whole.substring(0, SafeXml::maxTextLength) : whole; };
            EXPECT_TRUE(read.author == expected("author", c.author)) << read.author.length();
            EXPECT_TRUE(read.description == expected("description", c.description))
                << read.description.length();
            EXPECT_TRUE(read.bankKey == expected("soundbank", c.bankKey)) << read.bankKey.length();
        }
}

namespace
{
// The plug-in's binary state of a document text given as raw bytes.
juce::MemoryBlock binaryState(const std::string& bytes)
{
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    out.writeInt((int)bytes.size() + 1);
    out.write(bytes.data(), bytes.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

// A juce::String made from UTF-16 code units as JUCE makes one from a UTF-16 file.
juce::String fromUtf16(std::initializer_list<juce::uint16> units)
{
    juce::MemoryOutputStream out;
    out.writeShort((short)0xfeff);
    for (auto unit : units)
        out.writeShort((short)unit);
    return juce::String::createStringFromData(out.getData(), (int)out.getDataSize());
}

juce::String utf8(const char* bytes)
{
    return juce::String::fromUTF8(bytes);
}
} // namespace

// A document in bytes that are not strict UTF-8 is refused on every road, so that no juce::String
// the reader makes holds an overlong form, a surrogate or a value past U+10FFFF.
TEST(SafeXml, ReadsOnlyStrictUtf8)
{
    struct Case
    {
        const char* label;
        std::string bytes;
        bool readable;
    };
    const Case cases[] = {
        {"plain", "<zarn a=\"\xc3\xa9\xf0\x9f\x98\x80\"/>", true},
        {"UTF-8 byte-order mark", "\xef\xbb\xbf<zarn a=\"x\"/>", true},
        {"overlong '<'", "<zarn a=\"\xc0\xbc\"/>", false},
        {"overlong three-byte form", "<zarn a=\"\xe0\x80\xaf\"/>", false},
        {"encoded surrogate", "<zarn a=\"\xed\xa0\x80\"/>", false},
        {"past U+10FFFF", "<zarn a=\"\xf4\x90\x80\x80\"/>", false},
        {"stray continuation byte", "<zarn a=\"\x80\"/>", false},
        {"cut sequence", "<zarn a=\"\xe2\x82\"/>", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto state = binaryState(c.bytes);
        EXPECT_EQ(SafeXml::fromBinary(state.getData(), (int)state.getSize()) != nullptr, c.readable);

        const auto file = juce::File::createTempFile(".quendel");
        ASSERT_TRUE(file.replaceWithData(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(SafeXml::isReadableFile(file), c.readable);
        EXPECT_EQ(SafeXml::parseFile(file) != nullptr, c.readable);
        file.deleteFile();
    }
}

// The reader builds what JUCE's parser builds from the same document (elements, attributes, text
// elements), with its handling of line ends, white space, comments and CDATA.
TEST(SafeXml, BuildsTheElementsTheFrameworksParserBuilds)
{
    const char* documents[] = {
        "<zarn/>",
        "<?xml version=\"1.0\"?>\n<!-- c -->\n<zarn a=\"1\" b='&lt;&#x1F600;&#10;\r\n'>\n  <b "
        "x=\"&amp;amp;\"/>\n</zarn>",
        "<zarn>line\r\nnext\rlast &amp; &#65;<!-- inside -->more<b/>  <c>\t</c><![CDATA[ raw\r\n<x> "
        "]]>tail</zarn>",
        "<zarn>  <!-- c -->  <a>&#32;</a><a>&#33;</a><a><![CDATA[]]></a></zarn>",
        "<zarn><a><b><c d=\"e\">t</c></b></a><a/><a></a ></zarn>",
        "<zarn a=\"&quot;&apos;&GT;\" b=\"\xc3\xa9\">\xf0\x9f\x98\x80</zarn>",
    };
    for (const auto* text : documents)
    {
        SCOPED_TRACE(text);
        const auto expected = juce::parseXML(juce::String::fromUTF8(text));
        const auto read = SafeXml::parse(juce::String::fromUTF8(text));
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->isEquivalentTo(expected.get(), false)) << read->toString().toStdString() << "\n"
                                                                 << expected->toString().toStdString();
    }
}

// Repeated attribute names are not XML, and an element's attributes are bounded.
TEST(SafeXml, RefusesRepeatedAndExcessAttributes)
{
    const auto attributes = [](int count)
    {
        juce::String text("<zarn");
        for (int k = 0; k < count; ++k)
            text << " a" << k << "=\"&amp;\"";
        return text + "/>";
    };
    EXPECT_NE(SafeXml::parse(attributes(SafeXml::maxAttributes)), nullptr);
    EXPECT_EQ(SafeXml::parse(attributes(SafeXml::maxAttributes + 1)), nullptr);
    EXPECT_EQ(SafeXml::parse("<zarn a=\"1\" b=\"2\" a=\"3\"/>"), nullptr);
}

// Every name the plug-in can meet (from a UTF-16 file, from a file name's or a state's bytes, typed,
// cut from a long text) is written so that the reader reads it back: what XML cannot hold as
// U+FFFD, the rest as it was.
TEST(StateDocumentTexts, EveryKindOfNameReadsBackAsWritten)
{
    const juce::String replacement = juce::String::charToString(0xfffd);
    const auto longName = repeated(juce::String::charToString(0x1f600), SafeXml::maxTextLength + 10);
    struct Case
    {
        const char* label;
        juce::String name;
        juce::String expected;
    };
    const Case cases[] = {
        {"lone high surrogate from UTF-16", fromUtf16({'A', 0xd800, 'B'}), "A" + replacement + "B"},
        {"lone low surrogate from UTF-16", fromUtf16({0xdc00, 'C'}), replacement + "C"},
        {"surrogate pair from UTF-16", fromUtf16({0xd83d, 0xde00}), juce::String::charToString(0x1f600)},
        {"past U+10FFFF", "x" + juce::String::charToString(0x110000), "x" + replacement},
        {"control characters", utf8("\x01\x02\t\n\r\x1f\x7f"), utf8("\x01\x02\t\n\r\x1f\x7f")},
        {"invalid UTF-8 bytes decoded",
         SafeXml::decodeUtf8("In\xffside \x80\xc0\xbc"
                             "bad\xed\xa0\x80.",
                             18),
         "In" + replacement + "side " + replacement + replacement + "bad" + replacement + "."},
        {"XML's own characters", "<a href=\"x\">&amp; 'q' ]]> &#1;</a>",
         "<a href=\"x\">&amp; 'q' ]]> &#1;</a>"},
        {"long", longName, longName.substring(0, SafeXml::maxTextLength)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        FakeStateTarget source;
        source.setProgramPath("/presets/" + c.name);
        source.setProgramCategory(c.name);
        source.setTuningName(c.name);
        auto data = source.getPresetData();
        data.author = data.description = c.name;
        source.setPresetData(data);

        const auto document = StateDocument::write(source, c.name);
        juce::MemoryBlock state;
        SafeXml::toBinary(*document, state);
        for (const auto& parsed : {SafeXml::parse(StateDocument::toPresetFileText(*document)),
                                   SafeXml::fromBinary(state.getData(), (int)state.getSize())})
        {
            ASSERT_NE(parsed, nullptr) << "the writer made a document the reader refuses";
            FakeStateTarget restored;
            StateDocument::read(restored, parsed.get(), {}, false);
            EXPECT_EQ(restored.getProgramName(), c.expected);
            EXPECT_EQ(restored.getProgramCategory(), c.expected);
            EXPECT_EQ(restored.getTuningName(), c.expected);
            EXPECT_EQ(restored.getPresetData().author, c.expected);
            EXPECT_EQ(restored.getPresetData().description, c.expected);
            EXPECT_EQ(restored.getProgramPath(),
                      ("/presets/" + c.expected).substring(0, SafeXml::maxTextLength));
        }
    }
}
