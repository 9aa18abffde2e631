#pragma once

#include <juce_core/juce_core.h>

#include "processor/api/PresetData.h"

#include <set>

// The favourites file "favorite.txt" in the preset folder: one favourite key
// (PresetData::getUniqueString) a line, UTF-8 without byte-order mark, lines separated by CR LF
// with none after the last. Keys match ignoring case.
namespace PresetFavourites
{
inline const juce::String fileName{"favorite.txt"};

// "favorite.txt" in the preset folder (a trailing separator on the folder's path is optional).
juce::File fileIn(const juce::String& rootPath);

// The keys of a favourites text, split at every CR and every LF; empty lines are no keys.
juce::StringArray splitKeys(const juce::String& text);

// The keys stored in `file`; none when it is missing, a folder or unreadable.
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
    std::set<juce::String> lowerCaseKeys;
};

// The file's text for `rows`: the keys of the favourite rows in row order, then the keys of
// `keysLastRead` that match no row at all (so a preset that is missing for a while keeps its star),
// each key once, joined by CR LF.
juce::String composeText(const juce::Array<PresetData>& rows, const juce::StringArray& keysLastRead);

// Replaces the file with `text` through a temporary file beside it; an empty text leaves an empty
// file. Returns whether the file now holds the text.
bool write(const juce::File& file, const juce::String& text);
} // namespace PresetFavourites
