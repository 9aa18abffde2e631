#pragma once

#include <juce_core/juce_core.h>

#include "processor/api/PresetData.h"

#include <set>

// The favourites file "favorite.txt" in the preset folder: one favourite key
// (PresetData::getUniqueString) a line, UTF-8 without byte-order mark, lines separated by CR LF
// with none after the last. Keys match ignoring case. A key holds the file and folder names of its
// preset by their bytes, so a name that is not UTF-8 stays so in the file.
namespace PresetFavourites
{
inline const juce::String fileName{"favorite.txt"};

// "favorite.txt" in the preset folder (a trailing separator on the folder's path is optional).
juce::File fileIn(const juce::String& rootPath);

// A key as the file stores it: every CR and every LF in it becomes U+2424 (the symbol for a newline),
// so a preset whose name holds a line break still has a key of one line. Files written before never
// held a line break inside a key, so they read the same. Keys are compared in this form.
juce::String storedKey(const juce::String& key);

// The keys of a favourites text, split at every CR and every LF; empty lines are no keys.
juce::StringArray splitKeys(const juce::String& text);

// No favourites file comes near this; a larger one is not read.
constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

// The keys stored in `file`; none when it is missing, no regular file (never waited for),
// unreadable or larger than maxFileBytes.
juce::StringArray readKeys(const juce::File& file);

// Keys looked up ignoring case.
class KeySet
{
public:
    KeySet() = default;
    explicit KeySet(const juce::StringArray& keys);

    void add(const juce::String& key);
    bool contains(const juce::String& key) const;
    bool isEmpty() const { return lowerCaseKeys.empty(); }

private:
    // juce::String lowers only real letters: a byte that is not UTF-8 stays that byte, so keys
    // that differ in such a byte stay apart.
    std::set<juce::String> lowerCaseKeys;
};

// The file's text for `rows`: the stored keys of the favourite rows in row order, then the keys of
// `keysLastRead` that match no row at all (so a preset that is missing for a while keeps its star),
// each key once, joined by CR LF.
juce::String composeText(const juce::Array<PresetData>& rows, const juce::StringArray& keysLastRead);

// Replaces the file with `text` as VerifiedFile writes (a link is written through); an empty text
// leaves an empty file, a text of more than maxFileBytes is not written. Returns whether the file
// now holds the text; on false the old file is whole.
bool write(const juce::File& file, const juce::String& text);
} // namespace PresetFavourites
