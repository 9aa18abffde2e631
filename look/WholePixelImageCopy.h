#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Drawing an image that lands on whole pixels, row by row straight into the target's pixels.
//
// The software renderer draws every image through an edge table it builds and walks per call, a
// callback per run of pixels; for the small areas a repaint of one control covers, that costs
// several times the blending itself. Where the drawing is a plain whole-pixel copy (the software
// renderer, a transform that is a translation once rounded as the renderer rounds it, full
// opacity, a clip made of rectangles, 32-bit ARGB target and image), each pixel under the clip is
// blended exactly as the renderer blends it, without the edge table.
namespace WholePixelImageCopy
{
// Draws `image` into g as g.drawImageTransformed(image, transform) would, pixel for pixel.
// `imageIsOpaque` (every pixel's alpha is 255) lets the rows be copied instead of blended, which
// gives the same pixels. Returns false, having drawn nothing, where the drawing is not a
// whole-pixel copy: the caller then draws through the framework.
bool draw(juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform,
          bool imageIsOpaque);

// Blends `count` premultiplied ARGB source pixels over the destination, as the framework's pixel
// blend does.
void blendRow(juce::uint32* destination, const juce::uint32* source, int count);

// True when every pixel of the image has alpha 255.
bool isOpaque(const juce::Image& image);

// The transform from g's coordinates to its pixels, where the context is the software renderer
// (empty otherwise).
std::optional<juce::AffineTransform> pixelTransformOf(juce::Graphics& g);
} // namespace WholePixelImageCopy
