#pragma once

#include <juce_core/juce_core.h>

// Names and paths from outside are bytes, which need not be UTF-8. juce::String compares them by
// characters, and the juce_core of this build has read each sequence that is not UTF-8 as one
// U+FFFD: two files whose names differ only there ("lone" with the Latin-1 byte E0, and with
// U+FFFD's own bytes, which a display of the first was once saved as) compared equal, and the first
// found stood for both. These compare by the bytes, whatever the decoding.
namespace NameBytes
{
// True when both texts hold the same bytes.
bool same(const juce::String& a, const juce::String& b);

inline bool same(const juce::File& a, const juce::File& b)
{
    return same(a.getFullPathName(), b.getFullPathName());
}

// The text for comparisons that ignore case: each well-formed UTF-8 character in lower case, every
// other byte as it is (so names that differ in such a byte stay apart).
juce::String lowerCase(const juce::String& text);

// The name of the file at `path` without its extension, by the bytes of the path (as
// juce::File::getFileNameWithoutExtension takes it).
juce::String fileNameWithoutExtension(const juce::String& path);
} // namespace NameBytes
