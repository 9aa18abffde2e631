#pragma once

#include "processor/api/SafeXml.h"

#include <juce_core/juce_core.h>

// The fuzzer's check of the document reader, also run over its corpus and past findings by the
// unit tests: a document the reader takes must read as JUCE's own parser reads it (which JUCE's
// parser does safely, if slowly, when it is as small as the fuzzer's inputs).
namespace readeroracle
{
// `text` is the input made a String as the host's bytes are (String::fromUTF8). True when the
// reader refuses it or builds the elements JUCE's parser builds.
inline bool readerAgreesWithJuce(const juce::String& text)
{
    const auto read = SafeXml::parse(text);
    if (read == nullptr)
        return true;
    // The reader drops one byte-order mark at the start, as a file's reader does; JUCE's parser
    // takes U+FEFF for text before the root and refuses the document.
    const auto withoutMark = text[0] == 0xfeff ? text.substring(1) : text;
    const auto framework = juce::parseXML(withoutMark);
    return framework != nullptr && read->isEquivalentTo(framework.get(), false);
}
} // namespace readeroracle
