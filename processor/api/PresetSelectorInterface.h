#pragma once

#include "processor/api/IZarnLoadPresetBrowser.h"

// What preset stepping, program change and the preset menu need of the processor.
class PresetSelectorInterface : public IZarnLoadPresetBrowser
{
public:
    virtual juce::String getDefaultPresetDirectory() = 0;
    virtual void loadPresetByFile(juce::File file, bool nameFromFile, bool sequencerOnly) = 0;
    virtual juce::String getCurrentProgramStateInformationAsXml(juce::String programName) = 0;
};
