#include "look/PixelExactLayer.h"

#include "look/WholePixelImageCopy.h"

#include <cmath>

std::optional<juce::AffineTransform> PixelExactLayer::pixelTransformOf(juce::Graphics& g)
{
    return WholePixelImageCopy::pixelTransformOf(g);
}

void PixelExactLayer::invalidate()
{
    valid = false;
}

bool PixelExactLayer::draw(juce::Graphics& g, juce::Rectangle<int> area,
                           const std::function<void(juce::Graphics&)>& render)
{
    const auto transform = pixelTransformOf(g);
    if (!transform.has_value() || transform->mat01 != 0.0f || transform->mat10 != 0.0f ||
        transform->mat00 <= 0.0f || transform->mat11 <= 0.0f)
        return false;

    // The layer's pixels are the target's pixels shifted by a whole number: the sub-pixel part of
    // the offset stays in the layer's own transform.
    const auto wholeX = std::floor(transform->mat02);
    const auto wholeY = std::floor(transform->mat12);
    const juce::AffineTransform layerTransform(transform->mat00, 0.0f, transform->mat02 - wholeX, 0.0f,
                                               transform->mat11, transform->mat12 - wholeY);

    if (!valid || !layer.isValid() || layerTransform != drawnWith || area != drawnArea)
    {
        const auto pixels = area.toFloat().transformedBy(layerTransform).getSmallestIntegerContainer();
        const auto size = pixels.getUnion({0, 0, 1, 1}).withPosition(0, 0).getBottomRight();
        layer = juce::Image(juce::Image::ARGB, juce::jmax(1, size.x), juce::jmax(1, size.y), true,
                            juce::SoftwareImageType());
        {
            juce::Graphics lg(layer);
            lg.addTransform(layerTransform);
            lg.reduceClipRegion(area);
            render(lg);
        }
        opaque = WholePixelImageCopy::isOpaque(layer);
        drawnWith = layerTransform;
        drawnArea = area;
        valid = true;
    }

    // Only the part under the clip is copied: the renderer would otherwise build its clip for the
    // whole layer on every paint.
    const auto inPixels = g.getClipBounds()
                              .getIntersection(area)
                              .toFloat()
                              .transformedBy(*transform)
                              .getSmallestIntegerContainer()
                              .translated(-(int)wholeX, -(int)wholeY)
                              .getIntersection(layer.getBounds());
    if (inPixels.isEmpty())
        return true;

    // Copied at a whole-pixel offset: the renderer rounds the (float) product of this transform
    // and the context's own to that offset, and copies without resampling.
    juce::Graphics::ScopedSaveState save(g);
    g.reduceClipRegion(area);
    g.setOpacity(1.0f);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    const auto part = layer.getClippedImage(inPixels);
    const auto partTransform =
        juce::AffineTransform::translation(wholeX + (float)inPixels.getX(), wholeY + (float)inPixels.getY())
            .followedBy(transform->inverted());
    if (!WholePixelImageCopy::draw(g, part, partTransform, opaque))
        g.drawImageTransformed(part, partTransform);
    return true;
}
