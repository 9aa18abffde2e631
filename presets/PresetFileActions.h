#pragma once

#include <juce_core/juce_core.h>

// What the preset browser's actions do to preset files, without any component: the checks of a
// new preset name, moves that never replace another file, the tag text as stored, and the
// rewriting of a preset's metadata attributes.
namespace PresetFileActions
{
// The file a preset is renamed to: `newName` (trimmed) plus the old file's extension, in the old
// file's folder. None (a default File) when the name is empty, "." or "..", holds a "/", a "\" or a
// control character, or would leave the folder.
juce::File renameTarget(const juce::File& oldFile, const juce::String& newName);

// Moves `from` to `to` unless something else already exists at `to` (the same file under another
// letter case counts as nothing else). Returns whether the file moved.
bool moveWithoutReplacing(const juce::File& from, const juce::File& to);

// Tags as typed ("bass, Acid;bass  lead") as stored ("bass Acid lead"): commas and semicolons are
// blanks, each word once (ignoring case, the first spelling stays), joined by single blanks.
juce::String normaliseTags(const juce::String& typed);

// The metadata edits of one save; a field is written only when it was edited.
struct MetadataEdits
{
    bool authorChanged = false, soundbankChanged = false, tagsChanged = false, descriptionChanged = false;
    juce::String author, soundbank, tags, description; // as typed
};

enum class WriteResult
{
    written,
    missing,    // no regular file at that path
    unreadable, // not a document; left as it was
    writeFailed
};

// Sets the edited attributes on the document's root (author, soundbank and tags trimmed, tags
// normalised, the description as typed), keeps everything else, and writes the document back in the
// standard XML text format (declaration, lines wrapped at 60 columns, CR LF line ends). A link is
// written through to its target and stays a link; the file keeps its mode, and its owner and group
// as far as the process may set them.
WriteResult writeMetadata(const juce::File& file, const MetadataEdits& edits);
} // namespace PresetFileActions
