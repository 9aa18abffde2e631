#include "presets/PresetFileText.h"

#include "presets/PresetFolderLister.h"
#include "processor/api/SafeXml.h"
#include "processor/api/VerifiedFile.h"

namespace PresetFileText
{
bool write(const juce::File& target, const juce::String& documentText)
{
    // Nothing the reader would refuse is saved as a preset.
    if (target == juce::File() || target.isDirectory() || !SafeXml::isReadable(documentText))
        return false;
    if (!VerifiedFile::writeTextWithCrLf(target, documentText))
        return false;
    // Stepping and the menu know of the new preset at once, without walking its folder again.
    PresetFolderLister::fileAdded(target);
    return true;
}
} // namespace PresetFileText
