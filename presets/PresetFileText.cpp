#include "presets/PresetFileText.h"

namespace PresetFileText
{
bool write(const juce::File& target, const juce::String& documentText)
{
    if (target == juce::File() || target.isDirectory())
        return false;
    // replaceWithText writes through a juce::TemporaryFile and moves it over the target.
    return target.replaceWithText(documentText, false, false, "\r\n");
}
} // namespace PresetFileText
