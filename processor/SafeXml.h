#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Parsing of XML documents that come from outside (preset files, host state). JUCE 7's parser
// never returns when a processing instruction inside element content is followed by text
// ("<n><?x?>s</n>"), which would hang the host on a damaged preset or state. Such a document is
// treated as unreadable, and so is text that is not valid UTF-8: the program's own documents are
// valid UTF-8 and carry a processing instruction only in their XML declaration.
namespace SafeXml
{
// True when "<?" appears anywhere but in one XML declaration at the start.
bool hasProcessingInstructionInContent(const juce::String& text);

// Valid UTF-8 (the parser steps through broken sequences unpredictably) without such a "<?".
bool isReadable(const juce::String& text);

// juce::parseXML, or nullptr for an unreadable document.
std::unique_ptr<juce::XmlElement> parse(const juce::String& text);

// juce::AudioProcessor::getXmlFromBinary with the same check.
std::unique_ptr<juce::XmlElement> fromBinary(const void* data, int sizeInBytes);
} // namespace SafeXml
