#pragma once

#include <juce_core/juce_core.h>

// Preset documents as the preset menu and the save dialog write them to disk.
namespace PresetFileText
{
// Replaces `target` with the document text, every line ended by CR LF (also lines that ended in a
// bare LF). Written as VerifiedFile writes: a failed write leaves the old file whole, and a link
// at the target is written through and stays a link. A text that SafeXml would not read is not
// written. True when the file now holds the text; the shared listings of the preset folder then
// hold the file.
bool write(const juce::File& target, const juce::String& documentText);
} // namespace PresetFileText
