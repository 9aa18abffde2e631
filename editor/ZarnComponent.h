#pragma once

#include "editor/TextFieldKeys.h"
#include "editor/ZarnScalableComponent.h"
#include "look/ZarnButtonComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class ZarnCore;
class ZarnPropertiesBase;

// The plug-in editor. It lays nothing out in window pixels: it holds one panel of fixed design
// size and shows it under a uniform scale, editor width / 1192, so the host or the corner resizer
// only ever change that scale. The scale and whether the keyboard strip is shown are remembered in
// the user settings ("scale", "keyboardvisible"); the strip toggle lives on the panel.
class ZarnComponent : public juce::AudioProcessorEditor, public juce::Button::Listener, public juce::Timer
{
public:
    static constexpr int minimumSize = 298;
    static constexpr int maximumSize = 2000;
    static constexpr double minimumScale = 0.1;
    static constexpr double maximumScale = 6.0;
    static constexpr int resizeSettleMs = 100;
    static constexpr int keyboardToggleSettleMs = 1;

    explicit ZarnComponent(ZarnCore& processor);
    ~ZarnComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked(juce::Button*) override;

    // Applies the design height (722 with the keyboard strip, 556 without), the panel layout that
    // the "keyboardvisible" setting chooses, and the stored scale.
    void setPluginSize(int designHeight);

    // The stored scale as the editor applies it: a missing or non-finite value reads as the
    // default, text that is no number as 0, and the result is limited to 0.1..6.
    static float storedScale(juce::PropertiesFile& settings, const juce::String& key, float defaultScale);

    std::unique_ptr<ZarnScalableComponent> panel;
    ZarnButtonComponent keyboardButton;
    ZarnPropertiesBase* properties; // not owned

private:
    // Last, so that it lets go of the editor's events before any part of the editor goes.
    TextFieldKeys textFieldKeys{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnComponent)
};
