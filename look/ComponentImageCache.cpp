/*
 * Keeps the owner's drawing in an image at the target's physical pixel scale and repaints into it
 * only the parts outside validArea, which invalidate and invalidateAll shrink. Each paint then
 * draws the whole image back at logical size. releaseResources drops the image, so the next paint
 * rebuilds it completely.
 */
#include "look/ComponentImageCache.h"

#include "look/WholePixelImageCopy.h"

ComponentImageCache::ComponentImageCache(juce::Component& c) : owner(c) {}

bool ComponentImageCache::paintsOverClearedPixels(juce::Component& component)
{
    const auto* cache = dynamic_cast<const ComponentImageCache*>(component.getCachedComponentImage());
    return cache != nullptr && cache->paintingOverClearedPixels;
}

void ComponentImageCache::paint(juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();
    const auto imageBounds = bounds * scale;
    const bool opaque = owner.isOpaque();

    // A change of scale or size gives a new image and an empty valid area. jmax keeps a zero-sized
    // owner at a 1x1 image.
    if (image.isNull() || image.getBounds() != imageBounds)
    {
        image =
            juce::Image(opaque ? juce::Image::RGB : juce::Image::ARGB, juce::jmax(1, imageBounds.getWidth()),
                        juce::jmax(1, imageBounds.getHeight()), !opaque);
        validArea.clear();
    }

    if (!validArea.containsRectangle(bounds))
    {
        juce::Graphics imageGraphics(image);
        auto& context = imageGraphics.getInternalContext();
        context.addTransform(juce::AffineTransform::scale(scale));
        // Excluding the valid rectangles limits painting to the invalidated parts.
        for (const auto& valid : validArea)
            context.excludeClipRectangle(valid);
        // A non-opaque owner paints over what is already there, so the stale area is first cleared
        // to transparent black.
        if (!opaque)
        {
            context.setFill(juce::Colours::transparentBlack);
            context.fillRect(bounds, true);
            context.setFill(juce::Colours::black);
        }
        // The flag is true only for the length of this repaint, and only for a non-opaque owner.
        const juce::ScopedValueSetter<bool> clearedBelow(paintingOverClearedPixels, !opaque);
        owner.paintEntireComponent(imageGraphics, true);
    }
    validArea = bounds;

    g.setColour(juce::Colours::black.withAlpha(owner.getAlpha()));
    // Maps image pixels back to logical units: bounds 100 wide at scale 2 give an image 200 wide
    // and a factor of 0.5.
    const auto transform =
        juce::AffineTransform::scale((float)bounds.getWidth() / (float)imageBounds.getWidth(),
                                     (float)bounds.getHeight() / (float)imageBounds.getHeight());
    // When the whole-pixel copy returns false, the framework's image drawing is used instead.
    if (!WholePixelImageCopy::draw(g, image, transform, false))
        g.drawImageTransformed(image, transform, false);
}

bool ComponentImageCache::invalidateAll()
{
    validArea.clear();
    return true;
}

bool ComponentImageCache::invalidate(const juce::Rectangle<int>& area)
{
    validArea.subtract(area);
    return true;
}

void ComponentImageCache::releaseResources()
{
    image = juce::Image();
}
