#pragma once

#include "processor/StateDocumentTarget.h"
#include "processor/api/SafeXml.h"

#include <memory>

// The preset and state document: one XML element tree that describes a whole sound. The same
// document is a preset file, the host's saved state, a VST2 program or bank chunk and an entry of
// the factory bank. Documents of older versions are converted while they are read.
namespace StateDocument
{
inline constexpr double currentVersion = StateDocumentWriter::currentVersion;

using MetadataTexts = StateDocumentWriter::MetadataTexts;

// The document of the current state. A non-empty programName is the document's program name; the
// current program keeps its own.
std::unique_ptr<juce::XmlElement> write(StateDocumentTarget& target, const juce::String& programName,
                                        MetadataTexts metadataTexts = MetadataTexts::cut);

// A document as text, and the metadata attributes whose texts had to be cut in it.
struct Text
{
    juce::String text;
    // "author", "description", "soundbank", "tags": each that is shorter in `text` than the
    // program holds it. Empty when every text is whole.
    juce::StringArray cutTexts;
};

// The document of the current state as text in `layout`, with the program's metadata texts whole
// as far as the document then stays within the reader's bounds (SafeXml::isReadable): where it
// would not, as few of them as will do are cut to SafeXml::maxTextLength (with all of them cut it
// always does). A non-empty programName is the document's program name, as in write().
Text writeText(StateDocumentTarget& target, const juce::String& programName, SafeXml::Layout layout);

// How a document's MIDI-learn map meets the current one: a preset adds its entries to it; a host's
// saved state replaces it, so that a restored session answers controllers as it did when it was
// saved, whatever the instance held before (the default preset it started with).
enum class MidiMapReading
{
    addEntries,
    replaceMap
};

// Applies a document. A null document or one whose root is not "zarn" changes nothing. The
// metadata texts are kept whole, the program's name, category, path and tuning name cut to
// SafeXml::maxTextLength. A non-empty programName wins over the document's own; a sequencer-only
// load applies the metadata, the step pattern, the tuning and the MPE settings and no parameter.
// Every number read is made finite and clamped to its range, and no count reaches outside the
// fixed stores.
void read(StateDocumentTarget& target, const juce::XmlElement* document, const juce::String& programName,
          bool sequencerOnly, MidiMapReading midiMap = MidiMapReading::addEntries);

// The text layout of preset files: XML declaration, lines wrapped at 60 columns, "\r\n" line ends,
// texts in UTF-8 (SafeXml::toText).
juce::String toPresetFileText(const juce::XmlElement& document);
} // namespace StateDocument
