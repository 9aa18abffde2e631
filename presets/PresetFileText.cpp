#include "presets/PresetFileText.h"

#include "presets/PresetFolderLister.h"
#include "processor/api/VerifiedFile.h"

namespace PresetFileText
{
bool write(const juce::File& target, const juce::String& documentText)
{
    if (target == juce::File() || target.isDirectory())
        return false;
    if (!VerifiedFile::writeTextWithCrLf(target, documentText))
        return false;
    // Stepping and the menu know of the new preset at once, without walking its folder again.
    PresetFolderLister::fileAdded(target);
    return true;
}
} // namespace PresetFileText
