#pragma once

#include "processor/api/IZarnLoadPresetBrowser.h"

// What preset stepping, program change and the preset menu need of the processor.
class PresetSelectorInterface : public IZarnLoadPresetBrowser
{
public:
    virtual juce::String getDefaultPresetDirectory() = 0;
    // True when the file was read as a preset document and applied; a file that cannot be read or
    // parsed changes nothing, the program's name and path included.
    virtual bool loadPresetByFile(juce::File file, bool nameFromFile, bool sequencerOnly) = 0;
    virtual juce::String getCurrentProgramStateInformationAsXml(juce::String programName) = 0;
};
