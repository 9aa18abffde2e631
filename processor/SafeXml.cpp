#include "processor/SafeXml.h"

namespace SafeXml
{
bool hasProcessingInstructionInContent(const juce::String& text)
{
    auto p = text.getCharPointer();

    // Skip the prolog: white space, processing instructions, comments and declarations.
    for (;;)
    {
        p.incrementToEndOfWhitespace();
        if (p.isEmpty())
            return false;
        if (*p != '<')
            break;
        const auto next = p[1];
        if (next == '?' || next == '!')
        {
            const auto end = p.indexOf((juce::juce_wchar) '>');
            if (end < 0)
                return false;
            p += end + 1;
            continue;
        }
        break; // the root element
    }
    return p.indexOf(juce::CharPointer_ASCII("<?")) >= 0;
}

std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    if (hasProcessingInstructionInContent(text))
        return nullptr;
    return juce::parseXML(text);
}

std::unique_ptr<juce::XmlElement> fromBinary(const void* data, int sizeInBytes)
{
    // The layout of juce::AudioProcessor::copyXmlToBinary: "VC2!", the text length, the UTF-8 text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != magicXmlNumber)
        return nullptr;
    const auto stringLength = (int) juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    if (stringLength <= 0)
        return nullptr;
    return parse(juce::String::fromUTF8(static_cast<const char*>(data) + 8, juce::jmin(sizeInBytes - 8, stringLength)));
}
} // namespace SafeXml
