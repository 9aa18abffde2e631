#pragma once

#include <juce_core/juce_core.h>

// One preset's metadata: the current program's record in Params, and one record per scanned file in
// the preset browser. Only author, description, bankKey and tags are stored in a preset document.
struct PresetData
{
    int index = 0;                // position in a scanned file list
    juce::String path;            // full path of the preset file
    juce::String relativeFolder;  // folder of the file relative to the preset folder
    juce::String name;            // file name without extension
    juce::String bankKey;         // the "soundbank" attribute when not empty
    juce::String bankDisplayName; // bank name as shown, set together with bankKey
    juce::StringArray tags;
    juce::String author;
    juce::String description;
    // The document's description is longer than the preset browser's record keeps
    // (SafeXml::maxTextLength): `description` is its beginning, and a save of it would drop the
    // rest. Never set for the current program's record, which keeps its texts whole.
    bool descriptionCut = false;
    bool favourite = false;

    // The key under which the preset browser stores a favourite: bank key, first tag and name,
    // each separated by one blank (a preset in the preset folder itself starts with two blanks).
    // The name is the file's, by the bytes of its path: a form of `name` made for showing (U+FFFD
    // for each sequence that is not UTF-8) would give every file of that shown name the one star.
    juce::String getUniqueString() const
    {
        return bankKey + " " + (tags.isEmpty() ? juce::String() : tags[0]) + " " +
               (path.isNotEmpty() ? juce::File(path).getFileNameWithoutExtension() : name);
    }
};
