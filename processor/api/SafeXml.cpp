#include "processor/api/SafeXml.h"

#include "processor/api/RegularFile.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace SafeXml
{
namespace
{
constexpr juce::juce_wchar replacementCharacter = 0xfffd;

bool isContinuation(unsigned char b)
{
    return (b & 0xc0) == 0x80;
}

// The bytes a sequence with this lead byte spans when read by its bit pattern alone (up to the
// 6-byte forms of the old definition), or 0 for a continuation byte or 0xfe/0xff.
size_t sequenceLength(unsigned char b)
{
    if (b < 0x80)
        return 1;
    if (b < 0xc0)
        return 0;
    if (b < 0xe0)
        return 2;
    if (b < 0xf0)
        return 3;
    if (b < 0xf8)
        return 4;
    if (b < 0xfc)
        return 5;
    return b < 0xfe ? 6 : 0;
}

// Decodes the sequence at s[i] (i < n) into c. Returns the bytes it spans and whether it is a
// Unicode scalar value in its shortest form: no surrogate, nothing past U+10FFFF, no overlong form.
// An invalid sequence spans its lead byte and the continuation bytes that follow it (at most as
// many as the lead byte announces), so that each becomes one replacement character.
size_t decodeAt(const unsigned char* s, size_t n, size_t i, juce::juce_wchar& c, bool& valid)
{
    const auto length = sequenceLength(s[i]);
    valid = false;
    c = 0;
    if (length == 1)
    {
        c = s[i];
        valid = true;
        return 1;
    }
    if (length == 0)
        return 1;
    size_t got = 1;
    juce::uint32 value = s[i] & (0x7fu >> length);
    while (got < length && i + got < n && isContinuation(s[i + got]))
        value = (value << 6) | (s[i + got++] & 0x3fu);
    if (got < length)
        return got;
    static constexpr juce::uint32 shortest[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    valid =
        length <= 4 && value >= shortest[length] && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
    c = (juce::juce_wchar)value;
    return length;
}

bool isStrictUtf8(const unsigned char* s, size_t n)
{
    for (size_t i = 0; i < n;)
    {
        juce::juce_wchar c;
        bool valid;
        i += decodeAt(s, n, i, c, valid);
        if (!valid)
            return false;
    }
    return true;
}

void appendUtf8(std::string& out, juce::juce_wchar c)
{
    char bytes[4];
    const auto length = juce::CharPointer_UTF8::getBytesRequiredFor(c);
    juce::CharPointer_UTF8(bytes).write(c);
    out.append(bytes, length);
}

juce::String fromValidUtf8(const std::string& bytes)
{
    return juce::String(juce::CharPointer_UTF8(bytes.data()),
                        juce::CharPointer_UTF8(bytes.data() + bytes.size()));
}

// The document's text as UTF-8 bytes: a UTF-16 text (by its byte-order mark) decoded with lone
// surrogates as replacement characters, a UTF-8 byte-order mark dropped. Ends at the first zero,
// as a juce::String of the same bytes would.
std::string documentBytes(const char* data, size_t size)
{
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    const bool littleEndian = size >= 2 && b[0] == 0xff && b[1] == 0xfe;
    const bool bigEndian = size >= 2 && b[0] == 0xfe && b[1] == 0xff;
    if (littleEndian || bigEndian)
    {
        std::string out;
        out.reserve(size);
        const auto unit = [&](size_t k) -> juce::uint32
        {
            const auto at = 2 + 2 * k;
            return littleEndian ? (b[at] | (b[at + 1] << 8)) : ((b[at] << 8) | b[at + 1]);
        };
        const auto units = (size - 2) / 2;
        for (size_t k = 0; k < units; ++k)
        {
            auto c = unit(k);
            if (c == 0)
                break;
            if (c >= 0xd800 && c <= 0xdbff && k + 1 < units && unit(k + 1) >= 0xdc00 && unit(k + 1) <= 0xdfff)
                c = 0x10000 + ((c - 0xd800) << 10) + (unit(++k) - 0xdc00);
            else if (c >= 0xd800 && c <= 0xdfff)
                c = replacementCharacter;
            appendUtf8(out, (juce::juce_wchar)c);
        }
        return out;
    }
    if (size >= 3 && b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf)
    {
        data += 3;
        size -= 3;
    }
    if (data == nullptr || size == 0)
        return {};
    return std::string(data, strnlen(data, size));
}

// True when "<?" appears anywhere but in one XML declaration at the start (after white space).
// Looked at byte by byte, so that no decoding can hide a "<?".
bool processingInstructionInContent(const char* bytes)
{
    const auto size = std::strlen(bytes);
    size_t i = 0;
    if (size >= 3 && (unsigned char)bytes[0] == 0xef && (unsigned char)bytes[1] == 0xbb &&
        (unsigned char)bytes[2] == 0xbf)
        i = 3;
    while (i < size && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    if (i + 1 < size && bytes[i] == '<' && bytes[i + 1] == '?')
    {
        const auto* close = std::strstr(bytes + i + 2, "?>");
        if (close == nullptr)
            return true;
        i = (size_t)(close - bytes) + 2;
    }
    return std::strstr(bytes + i, "<?") != nullptr;
}

// A byte scanner over the document's UTF-8 text that accepts the plain subset of XML described in
// the header and measures the deepest nesting and the entity references on the way. It never
// recurses, so it is safe on any input, and it stops as soon as a bound is passed. When asked, it
// builds the element tree on the way, as JUCE's parser would build it (the same elements,
// attributes and text elements), in time linear in the document's size: JUCE's parser appends an
// entity's character to an attribute's value one at a time, copying the value each time, which
// takes most of a minute for a document within the bounds.
class Scanner
{
public:
    Scanner(const char* text, size_t size, bool buildTree) : s(text), n(size), build(buildTree) {}

    bool accepts()
    {
        if (n > (size_t)maxDocumentSize || std::memchr(s, 0, n) != nullptr ||
            !isStrictUtf8(reinterpret_cast<const unsigned char*>(s), n))
            return false;
        if (!skipProlog())
            return false;
        return element();
    }

    std::unique_ptr<juce::XmlElement> takeRoot() { return std::move(root); }

private:
    static bool isSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

    // The characters JUCE's parser takes into element and attribute names (ASCII only here).
    static bool isNameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    }

    bool startsWith(const char* prefix) const
    {
        const auto length = std::strlen(prefix);
        return n - i >= length && std::memcmp(s + i, prefix, length) == 0;
    }

    // Moves past the next occurrence of the terminator; false when there is none.
    bool skipPast(const char* terminator)
    {
        const auto* found = std::strstr(s + i, terminator);
        if (found == nullptr)
            return false;
        i = (size_t)(found - s) + std::strlen(terminator);
        return true;
    }

    void skipSpace()
    {
        while (i < n && isSpace(s[i]))
            ++i;
    }

    bool skipName()
    {
        const auto start = i;
        while (i < n && isNameChar(s[i]))
            ++i;
        return i > start;
    }

    // White space, comments and one XML declaration before the root element.
    bool skipProlog()
    {
        bool declared = false;
        for (;;)
        {
            skipSpace();
            if (startsWith("<!--"))
            {
                i += 4;
                if (!skipPast("-->"))
                    return false;
            }
            else if (startsWith("<?"))
            {
                i += 2;
                if (declared || !skipPast("?>"))
                    return false;
                declared = true;
            }
            else
                return i < n && s[i] == '<';
        }
    }

    // "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" (any case, as JUCE reads them) or a character
    // reference to a Unicode scalar value; i is at the '&'. The character is appended to text.
    bool entity()
    {
        if (++entities > maxEntities)
            return false;
        ++i;
        static constexpr std::pair<const char*, char> named[] = {
            {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
        for (const auto& [name, character] : named)
        {
            const auto length = std::strlen(name);
            if (juce::CharacterFunctions::compareIgnoreCaseUpTo(
                    juce::CharPointer_ASCII(s + i), juce::CharPointer_ASCII(name), (int)length) == 0)
            {
                i += length;
                if (build)
                    text += character;
                return true;
            }
        }
        if (i >= n || s[i] != '#')
            return false;
        ++i;
        const bool hex = i < n && (s[i] == 'x' || s[i] == 'X');
        if (hex)
            ++i;
        juce::int64 code = 0;
        int digits = 0;
        for (; i < n && s[i] != ';'; ++i)
        {
            const auto value =
                juce::CharacterFunctions::getHexDigitValue((juce::juce_wchar)(unsigned char)s[i]);
            if (value < 0 || (!hex && value > 9) || ++digits > 8)
                return false;
            code = code * (hex ? 16 : 10) + value;
        }
        if (i >= n || digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        ++i;
        if (build)
            appendUtf8(text, (juce::juce_wchar)code);
        return true;
    }

    // An attribute value in quotes, i at the opening quote; its characters go to text.
    bool quoted()
    {
        const auto quote = s[i++];
        text.clear();
        while (i < n && s[i] != quote)
        {
            if (s[i] == '<')
                return false;
            if (s[i] == '&')
            {
                if (!entity())
                    return false;
            }
            else
            {
                const auto start = i;
                while (i < n && s[i] != quote && s[i] != '<' && s[i] != '&')
                    ++i;
                if (build)
                    text.append(s + start, i - start);
            }
        }
        if (i >= n)
            return false;
        ++i;
        return true;
    }

    // Character data between two pieces of markup other than comments, as JUCE keeps it: line
    // ends as '\n', and only when it holds more than white space.
    void plainText(size_t start, size_t end)
    {
        if (!build)
            return;
        for (auto k = start; k < end; ++k)
        {
            if (s[k] == '\r')
            {
                if (k + 1 < end && s[k + 1] == '\n')
                    continue;
                text += '\n';
            }
            else
                text += s[k];
        }
    }

    void flushText()
    {
        if (build && !text.empty())
        {
            auto content = fromValidUtf8(text);
            if (content.containsNonWhitespaceChars())
                addChild(std::unique_ptr<juce::XmlElement>(juce::XmlElement::createTextElement(content)));
        }
        text.clear();
    }

    void addChild(std::unique_ptr<juce::XmlElement> child)
    {
        if (open.empty())
            root = std::move(child);
        else
            open.back().children.push_back(std::move(child));
    }

    // Gives the innermost open element its children (prepended in reverse, each in constant time:
    // appending walks the list of children every time) and hands it to its parent.
    void closeElement()
    {
        auto closed = std::move(open.back());
        open.pop_back();
        for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
            closed.element->insertChildElement(child->release(), 0);
        addChild(std::move(closed.element));
    }

    // The root element and everything inside it, i at its '<'. Nesting is tracked by a count
    // alone: JUCE ends an element at any "</...>", whatever name it holds.
    bool element()
    {
        int depth = 0;
        for (;;)
        {
            if (i >= n)
                return false;
            if (s[i] == '&')
            {
                if (!entity())
                    return false;
                continue;
            }
            if (s[i] != '<')
            {
                const auto start = i;
                while (i < n && s[i] != '<' && s[i] != '&')
                    ++i;
                plainText(start, i);
                continue;
            }
            if (startsWith("<!--"))
            {
                i += 4;
                if (!skipPast("-->"))
                    return false;
                continue;
            }
            flushText();
            if (startsWith("<![CDATA["))
            {
                i += 9;
                const auto start = i;
                if (depth == 0 || !skipPast("]]>"))
                    return false;
                if (build)
                    addChild(std::unique_ptr<juce::XmlElement>(juce::XmlElement::createTextElement(
                        juce::String(juce::CharPointer_UTF8(s + start), juce::CharPointer_UTF8(s + i - 3)))));
                continue;
            }
            if (startsWith("</"))
            {
                i += 2;
                if (depth == 0 || !skipName())
                    return false;
                skipSpace();
                if (i >= n || s[i] != '>')
                    return false;
                ++i;
                if (build)
                    closeElement();
                if (--depth == 0)
                    return true;
                continue;
            }

            // An opening tag: its name right after the '<', then attributes.
            ++i;
            const auto nameStart = i;
            if (!skipName())
                return false;
            if (build)
                open.push_back({std::make_unique<juce::XmlElement>(
                                    juce::String(juce::CharPointer_UTF8(s + nameStart), i - nameStart)),
                                {}});
            std::unordered_set<std::string_view> attributeNames;
            for (;;)
            {
                skipSpace();
                if (startsWith("/>"))
                {
                    i += 2;
                    if (build)
                        closeElement();
                    if (depth == 0)
                        return true;
                    break;
                }
                if (i < n && s[i] == '>')
                {
                    ++i;
                    if (++depth > maxDepth)
                        return false;
                    break;
                }
                const auto attributeStart = i;
                if (!skipName())
                    return false;
                // Names repeat in no well-formed document, and the attributes of one element are
                // bounded so that setting them, each by a walk along the ones before, stays cheap.
                const std::string_view attributeName(s + attributeStart, i - attributeStart);
                if (!attributeNames.insert(attributeName).second ||
                    attributeNames.size() > (size_t)maxAttributes)
                    return false;
                skipSpace();
                if (i >= n || s[i] != '=')
                    return false;
                ++i;
                skipSpace();
                if (i >= n || (s[i] != '"' && s[i] != '\'') || !quoted())
                    return false;
                if (build)
                    open.back().element->setAttribute(
                        juce::Identifier(
                            juce::String(juce::CharPointer_UTF8(attributeName.data()), attributeName.size())),
                        fromValidUtf8(text));
                text.clear();
            }
        }
    }

    struct Open
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    const char* s;
    size_t n;
    size_t i = 0;
    int entities = 0;
    const bool build;
    std::string text;
    std::vector<Open> open;
    std::unique_ptr<juce::XmlElement> root;
};

bool accepts(const std::string& bytes)
{
    return Scanner(bytes.data(), bytes.size(), false).accepts();
}

std::unique_ptr<juce::XmlElement> parseBytes(const std::string& bytes)
{
    if (processingInstructionInContent(bytes.c_str()))
        return nullptr;
    Scanner scanner(bytes.data(), bytes.size(), true);
    return scanner.accepts() ? scanner.takeRoot() : nullptr;
}
} // namespace

juce::String decodeUtf8(const char* bytes, size_t size)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    std::string out;
    out.reserve(size);
    size = strnlen(bytes, size);
    for (size_t i = 0; i < size;)
    {
        juce::juce_wchar c;
        bool valid;
        auto length = decodeAt(b, size, i, c, valid);
        if (valid)
            out.append(bytes + i, length);
        else if (length == 3 && c >= 0xd800 && c <= 0xdbff && i + 6 <= size)
        {
            // A surrogate pair encoded one half at a time, as a juce::String made from UTF-16 holds
            // a character past U+FFFF: the character itself.
            juce::juce_wchar low;
            bool lowValid;
            if (decodeAt(b, size, i + 3, low, lowValid) == 3 && low >= 0xdc00 && low <= 0xdfff)
            {
                appendUtf8(out, 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00));
                length = 6;
            }
            else
                appendUtf8(out, replacementCharacter);
        }
        else
            appendUtf8(out, replacementCharacter);
        i += length;
    }
    return fromValidUtf8(out);
}

namespace
{
// The column after which JUCE's writer starts a new line before the next attribute.
constexpr int lineWrapLength = 60;

void appendEscaped(std::string& out, const juce::String& text, bool attribute, const char* newLine)
{
    const auto* raw = text.toRawUTF8();
    const auto valid = decodeUtf8(raw, std::strlen(raw));
    for (auto p = valid.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        // XML needs it escaped only after "]]" in text, and an attribute value of 300,000 of them
        // would pass maxDocumentSize as references.
        case '>':
            out += attribute ? ">" : "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        // A reader turns white space in an attribute value into blanks; in text a line end is the
        // layout's, which reads back as a line feed.
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        case '\n':
            out += attribute ? "&#10;" : newLine;
            break;
        default:
            // Control characters and the two non-characters XML leaves out stay references, as
            // JUCE writes them; a carriage return would otherwise read back as a line feed.
            if (c < 0x20 || c == 0xfffe || c == 0xffff)
                out += "&#" + std::to_string((int)c) + ";";
            else
                appendUtf8(out, c);
        }
    }
}

// juce::XmlElement::writeElementAsText with the escaping above; indent < 0 for one line.
void appendElement(std::string& out, const juce::XmlElement& element, int indent, const char* newLine)
{
    if (indent >= 0)
        out.append((size_t)indent, ' ');
    if (element.isTextElement())
    {
        appendEscaped(out, element.getText(), false, newLine);
        return;
    }

    const auto tag = element.getTagName();
    out += '<';
    out += tag.toRawUTF8();
    const auto attributeIndent = (size_t)(indent + tag.length() + 1);
    int lineLength = 0;
    for (int k = 0; k < element.getNumAttributes(); ++k)
    {
        if (lineLength > lineWrapLength && indent >= 0)
        {
            out += newLine;
            out.append(attributeIndent, ' ');
            lineLength = 0;
        }
        const auto start = out.size();
        out += ' ';
        out += element.getAttributeName(k).toRawUTF8();
        out += "=\"";
        appendEscaped(out, element.getAttributeValue(k), true, newLine);
        out += '"';
        lineLength += (int)(out.size() - start);
    }

    if (element.getFirstChildElement() == nullptr)
    {
        out += "/>";
        return;
    }
    out += '>';
    bool lastWasText = false;
    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            appendEscaped(out, child->getText(), false, newLine);
            lastWasText = true;
            continue;
        }
        if (indent >= 0 && !lastWasText)
            out += newLine;
        appendElement(out, *child, lastWasText ? 0 : (indent + (indent >= 0 ? 2 : 0)), newLine);
        lastWasText = false;
    }
    if (indent >= 0 && !lastWasText)
    {
        out += newLine;
        out.append((size_t)indent, ' ');
    }
    out += "</";
    out += tag.toRawUTF8();
    out += '>';
}
} // namespace

juce::String toText(const juce::XmlElement& document, Layout layout)
{
    const bool lines = layout == Layout::file;
    const char* newLine = lines ? "\r\n" : "\n";
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    out += lines ? "\r\n\r\n" : " ";
    appendElement(out, document, lines ? 0 : -1, newLine);
    if (lines)
        out += newLine;
    return fromValidUtf8(out);
}

void toBinary(const juce::XmlElement& document, juce::MemoryBlock& destData)
{
    toBinary(toText(document, Layout::singleLine), destData);
}

void toBinary(const juce::String& text, juce::MemoryBlock& destData)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    const auto length = text.getNumBytesAsUTF8();
    destData.setSize(8 + length + 1, false);
    auto* bytes = static_cast<char*>(destData.getData());
    const auto magic = juce::ByteOrder::swapIfBigEndian(magicXmlNumber);
    const auto size = juce::ByteOrder::swapIfBigEndian((juce::uint32)length);
    std::memcpy(bytes, &magic, 4);
    std::memcpy(bytes + 4, &size, 4);
    std::memcpy(bytes + 8, text.toRawUTF8(), length);
    bytes[8 + length] = 0;
}

juce::String writableText(const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    return limitText(decodeUtf8(bytes, std::strlen(bytes)));
}

bool hasProcessingInstructionInContent(const juce::String& text)
{
    return processingInstructionInContent(text.toRawUTF8());
}

bool isReadable(const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto document = documentBytes(bytes, std::strlen(bytes));
    return !processingInstructionInContent(document.c_str()) && accepts(document);
}

std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    return parseBytes(documentBytes(bytes, std::strlen(bytes)));
}

bool isReadableFile(const juce::File& file)
{
    const auto bytes = RegularFile::readBytes(file, maxDocumentSize);
    if (!bytes)
        return false;
    const auto document = documentBytes(static_cast<const char*>(bytes->getData()), bytes->getSize());
    return !processingInstructionInContent(document.c_str()) && accepts(document);
}

std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file)
{
    const auto bytes = RegularFile::readBytes(file, maxDocumentSize);
    return bytes ? parseBytes(documentBytes(static_cast<const char*>(bytes->getData()), bytes->getSize()))
                 : nullptr;
}

std::unique_ptr<juce::XmlElement> fromBinary(const void* data, int sizeInBytes)
{
    // The layout of juce::AudioProcessor::copyXmlToBinary: "VC2!", the text length, the UTF-8 text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != magicXmlNumber)
        return nullptr;
    const auto stringLength = (int)juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    if (stringLength <= 0)
        return nullptr;
    const auto length = juce::jmin(sizeInBytes - 8, stringLength);
    // Measured in bytes before any text is made of them.
    if (length > maxDocumentSize + 1)
        return nullptr;
    return parseBytes(documentBytes(static_cast<const char*>(data) + 8, (size_t)length));
}
} // namespace SafeXml
