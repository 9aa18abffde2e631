#pragma once

#include <juce_core/juce_core.h>

// The processor's preset operations as the preset browser sees them.
class IZarnLoadPresetBrowser
{
public:
    virtual void loadPreset(juce::String path) = 0;
    virtual void savePreset(juce::String path) = 0;
    virtual juce::String getProgramFullPath() = 0;
    virtual juce::String getProgramNameInternal() = 0;
    virtual void setProgramFullPath(juce::String path) = 0;
    virtual void setProgramNameInternal(juce::String name) = 0;
    virtual ~IZarnLoadPresetBrowser() = default;
};
