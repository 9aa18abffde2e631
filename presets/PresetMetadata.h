#pragma once

#include <juce_core/juce_core.h>

#include "processor/api/PresetData.h"

// The metadata a preset document carries on its root element, as the state reader and the preset
// browser's catalogue both read it.
namespace PresetMetadata
{
// How much of each text a reader keeps.
enum class Texts
{
    // At most SafeXml::maxTextLength characters, as the preset browser's fields hold them
    // (descriptionCut tells when the description was longer).
    asShown,
    // Whole, as the current program keeps them: a save of the program writes the texts it was
    // loaded with, however long.
    whole
};

// Reads the metadata attributes of a preset document's root into `data`: author, description (and
// whether it was cut), the sound bank (when not empty) and the tags (when the attribute exists). A null root
// does nothing; the other fields of `data` stay. The root element's own name does not matter.
void loadXmlData(const juce::XmlElement* root, PresetData& data, Texts texts = Texts::asShown);
} // namespace PresetMetadata
