#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Parsing of XML documents that come from outside (preset files, host state). JUCE 7's parser
// never returns when a processing instruction inside element content is followed by text
// ("<n><?x?>s</n>"), which would hang the host on a damaged preset or state. Such a document is
// treated as unreadable: the program's own documents carry a processing instruction only in the
// prolog (the XML declaration).
namespace SafeXml
{
// True when "<?" appears after the start of the root element.
bool hasProcessingInstructionInContent(const juce::String& text);

// juce::parseXML, or nullptr for an unreadable document.
std::unique_ptr<juce::XmlElement> parse(const juce::String& text);

// juce::AudioProcessor::getXmlFromBinary with the same check.
std::unique_ptr<juce::XmlElement> fromBinary(const void* data, int sizeInBytes);
} // namespace SafeXml
