#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <memory>

// Parsing of XML documents that come from outside (preset files, host state, the settings file).
// JUCE 7's parser is written for trusted text, and a hostile document can make it fail in ways
// that take the host down with it:
// - it never returns when a processing instruction inside element content is followed by text
//   ("<n><?x?>s</n>"), and it steps through broken UTF-8 unpredictably;
// - it descends one call per nesting level, so a document nested some ten thousand levels deep
//   overflows the stack (the element tree's destructor would do the same);
// - a document type declaration lets entities expand into markup that is then parsed again;
// - it appends an entity's character to an attribute's value one at a time, copying the value
//   each time, so 65,536 entities in one attribute take most of a minute.
// A document is therefore read only when it is well-formed in the plain subset of XML that the
// program writes (JUCE's writer produces nothing else): strict UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF) or UTF-16 with a byte-order mark, elements with quoted
// attributes of distinct names, text, comments, CDATA sections, the five named entities and
// character references, one XML declaration and no document type declaration. It must also stay
// within the bounds below, which the program's own documents never come near while their texts are
// cut to maxTextLength (a preset's metadata texts are written whole only where the document stays
// within them). Such a document is read here, into the same elements JUCE's parser would make of
// it, without recursion and in time linear in its size.
namespace SafeXml
{
// Far deeper nesting than any document of the program has (a state is four levels deep), and
// shallow enough for the small stacks some hosts give their threads.
constexpr int maxDepth = 64;

// More entity references ("&...;") than the program's documents can hold with every text at
// maxTextLength and made of characters that need one.
constexpr int maxEntities = 65536;

// Longest name (a program's name, category and path, a tuning's name) a document keeps: longer ones
// are cut when written and when read. A preset's metadata texts (author, sound bank, tags,
// description) are cut to it only where the whole document would pass the bounds here, and the
// preset browser's fields hold no more of them.
constexpr int maxTextLength = 4096;

// A document larger than this is no preset, state or settings file.
constexpr juce::int64 maxDocumentSize = 1024 * 1024;

// Attributes of one element: several times the program's largest (a program's parameters).
constexpr int maxAttributes = 1024;

// The text cut to maxTextLength characters.
inline juce::String limitText(const juce::String& text)
{
    return text.length() > maxTextLength ? text.substring(0, maxTextLength) : text;
}

// The bytes read as UTF-8 up to the first zero byte: every valid character kept, a surrogate pair
// encoded half by half (as a juce::String made from UTF-16 holds it) as its character, every
// other invalid sequence (a stray or missing continuation byte, an overlong form, a lone
// surrogate, a value past U+10FFFF) as one U+FFFD.
juce::String decodeUtf8(const char* bytes, size_t size);

// A text that can hold bytes that are not UTF-8 (a path from a folder listing keeps the file
// name's bytes, so that it still opens the file) decoded as decodeUtf8 does, each invalid sequence
// as one U+FFFD: for a name that leaves the program as text (a program name a host shows, a name
// stored in a document), and for any text a document holds whole (what no XML text can hold, a
// surrogate or a value past U+10FFFF, is such a sequence too). Not for comparing names: two names
// that differ only in such bytes read the same here.
inline juce::String readableText(const juce::String& bytes)
{
    const auto* raw = bytes.toRawUTF8();
    return decodeUtf8(raw, std::strlen(raw));
}

// The text as a document can hold it and read it back: what no XML text can hold (surrogates and
// values past U+10FFFF, which a juce::String made from UTF-16 or from raw bytes can carry) replaced
// by U+FFFD, cut to maxTextLength.
juce::String writableText(const juce::String& text);

// True when "<?" appears anywhere but in one XML declaration at the start.
bool hasProcessingInstructionInContent(const juce::String& text);

// Well-formed in that subset, within maxDocumentSize, maxDepth, maxEntities and maxAttributes.
bool isReadable(const juce::String& text);

// The document's elements as juce::parseXML makes them, or nullptr for an unreadable document.
std::unique_ptr<juce::XmlElement> parse(const juce::String& text);

// True when the file is a regular file (not a folder, a pipe or a device, whose reading could
// block) of at most maxDocumentSize bytes whose text is readable.
bool isReadableFile(const juce::File& file);

// The file's document, or nullptr when it is missing, not a regular file, too large or unreadable.
std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file);

// juce::AudioProcessor::getXmlFromBinary with the same check.
std::unique_ptr<juce::XmlElement> fromBinary(const void* data, int sizeInBytes);

// How the program lays out a document's text: as juce::XmlElement::toString does by default (an
// XML declaration, attributes wrapped after 60 columns, CR LF line ends; preset files, the
// settings file), or on one line as juce::AudioProcessor::copyXmlToBinary writes a host's state.
enum class Layout
{
    file,
    singleLine
};

// The document's text in that layout, its texts in UTF-8 with references only for what XML needs
// escaped: '&' and '<', in attribute values '"' and every control character, in text '>' and a
// control character other than tab and line feed (a line feed is the layout's line end). JUCE's writer
// makes a reference of every character outside printable ASCII and of some within it ('^', '`',
// tab), which makes a text of Cyrillic letters seven times as long: a document that read well
// could pass maxEntities or maxDocumentSize once written again. Texts that are not valid UTF-8
// are written as decodeUtf8 reads them. Whether the text is readable is for the caller to check
// (isReadable): a document may have been readable only because it was small enough.
juce::String toText(const juce::XmlElement& document, Layout layout = Layout::file);

// The document as juce::AudioProcessor::copyXmlToBinary stores it ("VC2!", the text's length,
// the text and a zero byte), with the text of toText(document, Layout::singleLine).
void toBinary(const juce::XmlElement& document, juce::MemoryBlock& destData);
// The same with a text already made (toText with Layout::singleLine).
void toBinary(const juce::String& singleLineText, juce::MemoryBlock& destData);
} // namespace SafeXml
