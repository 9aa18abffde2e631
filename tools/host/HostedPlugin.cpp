/*
 * Holds the parts of the headless host that do not depend on the plug-in format: a parameter
 * search by name, and a loader that checks the file exists and then picks the VST3 or VST2 loader
 * by its extension.
 */
#include "HostedPlugin.h"

int HostedPlugin::findParameter(const juce::String& name) const
{
    // A linear scan, so when two parameters share a name the lower index wins.
    for (int i = 0; i < getNumParameters(); ++i)
        if (getParameter(i).name.equalsIgnoreCase(name))
            return i;
    return -1;
}

std::unique_ptr<HostedPlugin> loadHostedPlugin(const juce::File& file, double sampleRate, int blockSize,
                                               juce::String& error)
{
    if (!file.exists())
    {
        error = "no such plug-in file: " + file.getFullPathName();
        return nullptr;
    }
    if (file.hasFileExtension(".vst3"))
        return loadVst3Plugin(file, sampleRate, blockSize, error);
    // The VST2 loader is handed neither sample rate nor block size.
    if (file.hasFileExtension(".so"))
        return loadVst2Plugin(file, error);
    error = "unknown plug-in format (expected a .vst3 bundle or a VST2 .so): " + file.getFullPathName();
    return nullptr;
}
