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

// The most bytes of UTF-8 a file name can have in `folder` (255 where the folder does not tell).
int maxNameBytes(const juce::File& folder);

// `text` cut to at most maxBytes bytes of UTF-8, never inside a character.
juce::String cutToBytes(const juce::String& text, int maxBytes);

// A file in `folder` at which nothing exists yet (not even a dangling link), named
// base + baseEnd + tail when `plainFirst`, else or then base + baseEnd + "_0000" + tail up to
// "_0999", then with a random hexadecimal number. Where a name would pass the folder's limit on
// name length, `base` is shortened (never to nothing), baseEnd, the number and tail are kept.
// None (a default File) when not even one byte of base fits.
juce::File freeName(const juce::File& folder, const juce::String& base, const juce::String& baseEnd,
                    const juce::String& tail, bool plainFirst);

// The name a deleted preset is moved aside to: the file's name followed by ".deleted"
// (Name.quendel.deleted, then Name.quendel_0000.deleted, ...), shortened as freeName does.
juce::File retiredName(const juce::File& file);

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
    tooLarge,   // the edited document would pass the reader's bounds; left as it was
    writeFailed
};

// Sets the edited attributes on the document's root (author, soundbank and tags trimmed, tags
// normalised, the description as typed), keeps everything else, and writes the document back in the
// standard XML text format (declaration, lines wrapped at 60 columns, CR LF line ends, texts in
// UTF-8: SafeXml::toText). A document that the reader would refuse afterwards is not written. A
// link is written through to its target and stays a link; the file keeps its mode, and its owner
// and group as far as the process may set them.
WriteResult writeMetadata(const juce::File& file, const MetadataEdits& edits);
} // namespace PresetFileActions
