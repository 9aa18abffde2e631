#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A small tab with a filled triangle pointing right (direction 0) or left (any other value),
// square on the side where it meets its neighbour. Momentary arrows are on while held and tell
// their listeners on press and on release; a second press before the release is ignored. Keys
// never trigger it.
class ZarnArrowButton : public juce::Button
{
public:
    ZarnArrowButton();
    ~ZarnArrowButton() override;

    // Sets the direction and the momentary flag; the second flag is not used. Also makes clicks
    // toggle the state and keeps the button out of keyboard focus.
    void initialize(int newDirection, bool isMomentary, bool unused);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

    // The triangle for a button of the given size and direction.
    static juce::Path arrowPath(float width, float height, juce::uint8 direction);

    bool momentary = false;
    juce::uint8 direction = 0;
    bool isDown = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnArrowButton)
};
