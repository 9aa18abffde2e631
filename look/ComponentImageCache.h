#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A component's buffered image, kept as the framework keeps one for setBufferedToImage(true):
// drawn at the target's pixel scale, drawn again only where invalidated, and drawn into every
// paint from there. The image reaches the target through a whole-pixel row copy where that gives
// the framework's pixels, which for a control's small area costs a fraction of the framework's
// image drawing.
class ComponentImageCache : public juce::CachedComponentImage
{
public:
    explicit ComponentImageCache(juce::Component& owner);

    void paint(juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    // True while `component` paints into its cache over pixels cleared to transparent black, as
    // a component that is not opaque does: artwork of its own drawn over transparent pixels may
    // then be copied in unchanged.
    static bool paintsOverClearedPixels(juce::Component& component);

private:
    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> validArea;
    bool paintingOverClearedPixels = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComponentImageCache)
};
