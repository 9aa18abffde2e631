#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The flat text button of the preset browser's bottom bar. It draws itself (not through the look)
// and shows each click by looking pressed for 200 ms: its toggle state is that flash, so the
// browser's handlers, which act only on a button that reads on, run once per click.
class ZarnFileBrowserTextButtonComponent : public juce::Button, private juce::Timer
{
public:
    static constexpr int flashMs = 200;

    ZarnFileBrowserTextButtonComponent();
    ~ZarnFileBrowserTextButtonComponent() override;

    void clicked() override;
    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;
    void timerCallback() override;

    bool flashOnClick = false;
    juce::String caption;
    float scale = 1.0f; // caption height 19 x scale

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnFileBrowserTextButtonComponent)
};
