#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// Artwork that changes seldom, drawn once into an image in the target's own pixels and copied
// from there on each later paint, so that a repaint of a small area costs a copy of that area
// instead of the whole drawing clipped to it.
//
// The copy is pixel for pixel what drawing straight into the target would give: the image is
// drawn with the target's scale and sub-pixel offset, and copied at a whole-pixel offset, never
// resampled. It is drawn again when the target's scale or sub-pixel offset changes (another
// display scale, a resized editor) and after invalidate(); the owner calls that when anything the
// drawing reads has changed.
class PixelExactLayer
{
public:
    // Draws `render`'s picture of `area` (in g's coordinates) into g from the layer, drawing the
    // layer first if needed. Returns false, having drawn nothing, where a copy could differ from
    // drawing straight into g (a context other than the software renderer, a rotation or shear):
    // the caller then draws straight into g.
    bool draw(juce::Graphics& g, juce::Rectangle<int> area,
              const std::function<void(juce::Graphics&)>& render);

    void invalidate();

    // The transform from g's coordinates to its pixels, where the context is the software
    // renderer (empty otherwise).
    static std::optional<juce::AffineTransform> pixelTransformOf(juce::Graphics& g);

    // The layer as last drawn (an invalid image before the first draw).
    const juce::Image& image() const { return layer; }

private:
    juce::Image layer;
    juce::AffineTransform drawnWith;
    juce::Rectangle<int> drawnArea;
    bool valid = false;
    bool opaque = false;
};
