/*
 * Screens XML text before handing it to juce::parseXML: the text must be valid UTF-8 and hold no
 * "<?" past one leading declaration, otherwise nullptr comes back and nothing is parsed. parseFile
 * reads a file through RegularFile::readText, capped at maxFileSize. fromBinary unwraps a host
 * state blob. Both go through parse, so every entry point gets the same check.
 */
#include "processor/SafeXml.h"

#include "processor/RegularFile.h"

#include <cstring>
#include <limits>

namespace SafeXml
{
bool hasProcessingInstructionInContent(const juce::String& text)
{
    // Looked at byte by byte, so that no decoding can hide a "<?": after optional white space and
    // one XML declaration at the very start, none may follow.
    const char* bytes = text.toRawUTF8();
    const auto size = std::strlen(bytes);
    size_t i = 0;
    // A UTF-8 byte order mark is skipped, so a declaration that follows it still counts as being
    // at the very start.
    if (size >= 3 && (unsigned char)bytes[0] == 0xef && (unsigned char)bytes[1] == 0xbb &&
        (unsigned char)bytes[2] == 0xbf)
        i = 3;
    while (i < size && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    if (i + 1 < size && bytes[i] == '<' && bytes[i + 1] == '?')
    {
        const auto* close = std::strstr(bytes + i + 2, "?>");
        // An unterminated declaration counts as a processing instruction, so the document is
        // treated as unreadable.
        if (close == nullptr)
            return true;
        i = (size_t)(close - bytes) + 2;
    }
    // The search resumes just past "?>": in "<?xml?><a><?p?></a>" it starts at "<a>" and finds the
    // second "<?".
    return std::strstr(bytes + i, "<?") != nullptr;
}

bool isReadable(const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    return juce::CharPointer_UTF8::isValidString(bytes, std::numeric_limits<int>::max()) &&
           !hasProcessingInstructionInContent(text);
}

std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    if (!isReadable(text))
        return nullptr;
    return juce::parseXML(text);
}

std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file)
{
    const auto text = RegularFile::readText(file, maxFileSize);
    return text ? parse(*text) : nullptr;
}

std::unique_ptr<juce::XmlElement> fromBinary(const void* data, int sizeInBytes)
{
    // The layout of juce::AudioProcessor::copyXmlToBinary: "VC2!", the text length, the UTF-8 text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    // More than eight bytes are needed: four for the tag, four for the length, and at least one
    // byte of text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != magicXmlNumber)
        return nullptr;
    const auto stringLength = (int)juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    if (stringLength <= 0)
        return nullptr;
    // The text is cut to the bytes actually present, so a length field larger than the data never
    // reads past its end.
    return parse(juce::String::fromUTF8(static_cast<const char*>(data) + 8,
                                        juce::jmin(sizeInBytes - 8, stringLength)));
}
} // namespace SafeXml
