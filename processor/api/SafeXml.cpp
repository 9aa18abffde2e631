#include "processor/api/SafeXml.h"

#include "processor/api/RegularFile.h"

#include <cstring>
#include <limits>

namespace SafeXml
{
namespace
{
// A byte scanner over the document's UTF-8 text that accepts the plain subset of XML described in
// the header and measures the deepest nesting and the entity references on the way. It never
// recurses, so it is safe on any input, and it stops as soon as a bound is passed.
class Scanner
{
public:
    explicit Scanner(const char* text) : s(text), n(std::strlen(text)) {}

    bool accepts()
    {
        if (n > (size_t)maxDocumentSize)
            return false;
        if (startsWith("\xef\xbb\xbf"))
            i += 3;
        if (!skipProlog())
            return false;
        return element();
    }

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
        return std::strncmp(s + i, prefix, std::strlen(prefix)) == 0;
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
    // reference to a Unicode scalar value; i is at the '&'.
    bool entity()
    {
        if (++entities > maxEntities)
            return false;
        ++i;
        for (const auto* name : {"amp;", "lt;", "gt;", "quot;", "apos;"})
        {
            const auto length = std::strlen(name);
            if (juce::CharacterFunctions::compareIgnoreCaseUpTo(
                    juce::CharPointer_ASCII(s + i), juce::CharPointer_ASCII(name), (int)length) == 0)
            {
                i += length;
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
        return true;
    }

    // An attribute value in quotes, i at the opening quote.
    bool quoted()
    {
        const auto quote = s[i++];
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
                ++i;
        }
        if (i >= n)
            return false;
        ++i;
        return true;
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
                ++i;
                continue;
            }
            if (startsWith("<!--"))
            {
                i += 4;
                if (!skipPast("-->"))
                    return false;
                continue;
            }
            if (startsWith("<![CDATA["))
            {
                i += 9;
                if (depth == 0 || !skipPast("]]>"))
                    return false;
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
                if (--depth == 0)
                    return true;
                continue;
            }

            // An opening tag: its name right after the '<', then attributes.
            ++i;
            if (!skipName())
                return false;
            for (;;)
            {
                skipSpace();
                if (startsWith("/>"))
                {
                    i += 2;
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
                if (!skipName())
                    return false;
                skipSpace();
                if (i >= n || s[i] != '=')
                    return false;
                ++i;
                skipSpace();
                if (i >= n || (s[i] != '"' && s[i] != '\'') || !quoted())
                    return false;
            }
        }
    }

    const char* s;
    size_t n;
    size_t i = 0;
    int entities = 0;
};
} // namespace

bool hasProcessingInstructionInContent(const juce::String& text)
{
    // Looked at byte by byte, so that no decoding can hide a "<?": after optional white space and
    // one XML declaration at the very start, none may follow.
    const char* bytes = text.toRawUTF8();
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

bool isReadable(const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    return juce::CharPointer_UTF8::isValidString(bytes, std::numeric_limits<int>::max()) &&
           !hasProcessingInstructionInContent(text) && Scanner(bytes).accepts();
}

std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    if (!isReadable(text))
        return nullptr;
    return juce::parseXML(text);
}

bool isReadableFile(const juce::File& file)
{
    const auto text = RegularFile::readText(file, maxDocumentSize);
    return text && isReadable(*text);
}

std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file)
{
    const auto text = RegularFile::readText(file, maxDocumentSize);
    return text ? parse(*text) : nullptr;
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
    return parse(juce::String::fromUTF8(static_cast<const char*>(data) + 8, length));
}
} // namespace SafeXml
