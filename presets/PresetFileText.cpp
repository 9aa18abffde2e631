#include "presets/PresetFileText.h"

#include "presets/PresetFolderLister.h"

namespace PresetFileText
{
bool write(const juce::File& target, const juce::String& documentText)
{
    if (target == juce::File() || target.isDirectory())
        return false;
    // replaceWithText writes through a juce::TemporaryFile and moves it over the target.
    if (!target.replaceWithText(documentText, false, false, "\r\n"))
        return false;
    // Stepping and the menu know of the new preset at once, without walking its folder again.
    PresetFolderLister::fileAdded(target);
    return true;
}
} // namespace PresetFileText
