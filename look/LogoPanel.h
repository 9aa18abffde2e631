#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The about panel: the embedded splash image, shown over the editor panel by its about button and
// taken away again by a click anywhere on it. It is never deleted in between, only detached.
class LogoPanel : public juce::Component
{
public:
    // The point of the panel the about panel is centred on: the middle of its 1192 x 556 area.
    static constexpr int centreX = 596;
    static constexpr int centreY = 278;

    LogoPanel();
    ~LogoPanel() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // The embedded "splash.png", decoded once through the framework's image cache; a null image
    // when it is missing or cannot be decoded.
    static juce::Image loadSplashImage();

    // Takes the image and the panel to detach from, and sizes the about panel to the image
    // (0 x 0 for a null image) centred on (centreX, centreY).
    void setUp(const juce::Image& image, juce::Component* panel);

    juce::Image splashImage;
    juce::Component* parentPanel = nullptr; // not owned

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LogoPanel)
};
