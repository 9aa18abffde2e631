#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reading and rewriting files that come from the user's folders. A path can name a FIFO, a device or
// a link to one: a plain open() of a FIFO waits for a writer for good, and a device can be read
// without end, both on the message thread. Every file the plug-in reads goes through here: it is
// opened without blocking, the opened descriptor (not the path, which can change meanwhile) must be
// a regular file, and no more than a cap is read.
namespace RegularFile
{
enum class Check
{
    regular,
    missing,    // nothing at that path (or a link that leads nowhere)
    notRegular, // a folder, FIFO, device or socket
    unreadable  // there, but it cannot be opened (permissions, ...)
};

// What is at `file`, found by opening it as a read would (never blocks).
Check check(const juce::File& file);

// Whether a link at the path is followed to its file, or counts as no regular file (for a file
// that must be one of its folder's own).
enum class Links
{
    follow,
    refuse
};

// The file's bytes, or nothing when it is not a readable regular file or holds more than maxBytes.
std::optional<juce::MemoryBlock> readBytes(const juce::File& file, juce::int64 maxBytes,
                                           Links links = Links::follow);

// The file's text as juce::File::loadFileAsString reads it (a byte-order mark is honoured), or
// nothing as for readBytes.
std::optional<juce::String> readText(const juce::File& file, juce::int64 maxBytes);

// Copies a regular file of at most maxBytes to `target`, which must not exist yet (nothing that
// appears there meanwhile is replaced); the copy gets the original's permission bits. True when
// the whole copy was written (VerifiedFile); a failed copy leaves no file behind.
bool copyTo(const juce::File& source, const juce::File& target, juce::int64 maxBytes);

// Replaces the contents of an existing `file` with `bytes` (VerifiedFile), so a failed write leaves
// the old contents whole. A link is written through: its target gets the new
// contents and the link stays a link. The file keeps its permission bits, and its owner and group
// as far as the process may set them. True when the file now holds the bytes.
bool replaceContents(const juce::File& file, const void* bytes, size_t numBytes);
} // namespace RegularFile
