#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The panel's on/off switch: a red LED alone, or above a grey push-button body. Its four looks
// are drawn once (the blurred glows are slow) into images kept by the framework's process-wide
// image cache under fixed keys, so all buttons share them and a repaint is one blit. Hover and
// press are not shown. A momentary button switches itself off, silently, 200 ms after a click.
class ImageToggleButton : public juce::Button, public juce::Timer
{
public:
    // Image cache keys of the four looks.
    static constexpr juce::int64 largeOnKey = 231;  // 50 x 45, LED on, with body
    static constexpr juce::int64 largeOffKey = 232; // 50 x 45, LED off, with body
    static constexpr juce::int64 smallOnKey = 233;  // 30 x 26, LED on, LED only
    static constexpr juce::int64 smallOffKey = 234; // 30 x 26, LED off, LED only
    static constexpr int momentaryResetMs = 200;

    ImageToggleButton();
    ~ImageToggleButton() override;

    void clicked() override;
    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;
    // Switches the state off without telling anybody (no click, no state message), so an
    // attached parameter keeps the value the click gave it.
    void timerCallback() override;

    // Draws one of the four looks; reads this button's greenWhenOff.
    void makeButtonImage(juce::Graphics& g, bool on, bool ledOnlyLook);

    // The cache key this button shows in its current state.
    juce::int64 currentImageKey() const;
    // True when this button drew the shared images (and keeps them alive).
    bool ownsSharedImages() const { return largeOnImage != nullptr; }

    bool momentary = false;
    bool ledOnly = false;
    bool greenWhenOff = false;

    std::unique_ptr<juce::Image> largeOnImage, largeOffImage, smallOnImage, smallOffImage;

private:
    void createSharedImages();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImageToggleButton)
};
