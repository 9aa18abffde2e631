#include "presets/ZarnPresetBrowserComponent.h"

#include "processor/IZarnLoadPresetBrowser.h"

void ZarnPresetBrowserComponent::openFolder()
{
    const juce::File folder(rootPath);
    if (rootPath.isEmpty() || ! juce::File::isAbsolutePath(rootPath) || ! folder.exists())
        return;
    if (openInDesktop)
        openInDesktop(folder);
    else
        juce::Process::openDocument(folder.getFullPathName(), {});
}

void ZarnPresetBrowserComponent::saveEdits()
{
}

void ZarnPresetBrowserComponent::askToDeleteSelected()
{
}

void ZarnPresetBrowserComponent::duplicateSelected()
{
}
