#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The panel's captioned push / toggle button, in the theme colours of the editor look. A
// momentary button is on exactly while the mouse button is held on it and tells its listeners
// twice per press (on, then off); they read the toggle state to tell press from release. A
// non-momentary button flips its state on each click.
class ZarnButtonComponent : public juce::Button
{
public:
    ZarnButtonComponent();
    ~ZarnButtonComponent() override;

    // Sets caption and momentary behaviour (non-zero is momentary); the flag is not used. Also
    // makes clicks toggle the state and keeps the button out of keyboard focus.
    void initialize(const juce::String& text, int isMomentary, bool unused = false);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

    bool momentary = false;
    juce::String caption;
    // Paints nothing while set, but still takes clicks: a hotspot over artwork drawn elsewhere.
    bool invisible = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnButtonComponent)
};
