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

// A document file larger than this is no preset or state; reading it whole would only exhaust memory.
constexpr juce::int64 maxFileSize = 64 * 1024 * 1024;

// The file's document, or nullptr when it is missing, not a regular file (a folder, a pipe or a
// device, whose reading could block), larger than maxFileSize or unreadable.
std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file);

// juce::AudioProcessor::getXmlFromBinary with the same check.
std::unique_ptr<juce::XmlElement> fromBinary(const void* data, int sizeInBytes);
} // namespace SafeXml
