/*
 * Shows the splash image centred on centreX and centreY until it is clicked. It then removes
 * itself from the panel it was given, but does not delete itself.
 */
#include "look/LogoPanel.h"

#include "BinaryData.h"

LogoPanel::LogoPanel() = default;

LogoPanel::~LogoPanel() = default;

juce::Image LogoPanel::loadSplashImage()
{
    int size = 0;
    const char* data = BinaryData::getNamedResource("splash_png", size);
    // A missing or empty resource gives an invalid image, which setUp turns into a zero-sized
    // panel.
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageCache::getFromMemory(data, size);
}

void LogoPanel::setUp(const juce::Image& image, juce::Component* panel)
{
    splashImage = image;
    parentPanel = panel;
    const int w = image.isValid() ? image.getWidth() : 0;
    const int h = image.isValid() ? image.getHeight() : 0;
    setBounds(centreX - w / 2, centreY - h / 2, w, h);
}

void LogoPanel::mouseDown(const juce::MouseEvent&)
{
    if (parentPanel != nullptr)
        parentPanel->removeChildComponent(this);
}

void LogoPanel::paint(juce::Graphics& g)
{
    if (!splashImage.isValid() || !g.clipRegionIntersects(splashImage.getBounds()))
        return;
    g.drawImageAt(splashImage, 0, 0);
}
