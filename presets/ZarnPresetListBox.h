#pragma once

#include <juce_core/juce_core.h>

#include "processor/PresetData.h"

// The preset browser's list. For now only its metadata reader, which the state reader shares.
class ZarnPresetListBox
{
public:
    // Reads the metadata attributes of a preset document's root into `data`: author, description,
    // the sound bank (when not empty) and the tags (when the attribute exists). A null root does
    // nothing; the other fields of `data` stay.
    static void loadXmlData(juce::XmlElement* root, PresetData& data);
};
