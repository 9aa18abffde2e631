#pragma once

#include <juce_core/juce_core.h>

// Names and paths from outside are bytes, which need not be UTF-8. Where the program compares names,
// it compares their bytes, so that the outcome never rests on what juce_core's decoder makes of a
// sequence that is not UTF-8: it once read every such sequence as one U+FFFD, and two files whose
// names differed only there ("lone" with the Latin-1 byte E0, and with U+FFFD's own bytes, which a
// display of the first was once saved as) compared equal, the first found standing for both.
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
