#pragma once

#include "editor/ZarnComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// Where a user's clicks go in a built plug-in's editor, in the editor's (and so the host window's)
// coordinates: read off the same editor built in the test's process, which lays itself out as the
// plug-in's does.
namespace editorspots
{
// The host's step that clicks there.
inline juce::String clickAt(juce::Point<int> p)
{
    return "click:" + juce::String(p.x) + "," + juce::String(p.y);
}

inline juce::Point<int> centreIn(const juce::Component& editor, juce::Component& component)
{
    return editor.getLocalArea(&component, component.getLocalBounds()).getCentre();
}

// Builds the editor as the plug-in does, shows it, and hands it and its panel to `read`, which
// reads the spots it needs; the editor and its processor are gone afterwards. Returns false when
// the plug-in made no editor of ours.
template <typename Read> bool readOffTheEditor(Read&& read)
{
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    std::unique_ptr<juce::AudioProcessorEditor> created(processor->createEditorIfNeeded());
    auto* editor = dynamic_cast<ZarnComponent*>(created.get());
    if (editor == nullptr || editor->panel == nullptr)
        return false;
    editor->setVisible(true);
    read(*editor, *editor->panel);
    return true;
}
} // namespace editorspots
