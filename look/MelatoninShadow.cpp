/*
 * Renders a list of shadow layers for a path into cached ARGB images and draws them back. For each
 * layer, renderLayer draws the path into a single-channel mask, moved by the layer's offset and
 * scaled to physical pixels. The mask covers only the visible part plus the blur's reach, and the
 * shape is grown or shrunk by stroking its edge, then blurred with StackShadow and tinted with the
 * layer's colour. Inner layers start from a full mask with the shape cut out, and are clipped to
 * the path when drawn. render keeps the masks until the path, pixel scale, clip or layer list
 * changes.
 */
#include "look/MelatoninShadow.h"

#include "look/StackShadow.h"

#include <cmath>
#include <limits>

namespace melatonin
{
namespace
{
// Pixels of `target` lose what `hole` covers: target = max(0, target - hole). Both single-channel
// and the same size.
void subtractMask(juce::Image& target, const juce::Image& hole)
{
    juce::Image::BitmapData t(target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData h(hole, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < t.height; ++y)
    {
        auto* tl = t.getLinePointer(y);
        const auto* hl = h.getLinePointer(y);
        // Stepping by pixelStride reads the first byte of each pixel, which is the only byte of a
        // single-channel image.
        for (int x = 0; x < t.width; ++x)
            tl[x * t.pixelStride] =
                (juce::uint8)juce::jmax(0, (int)tl[x * t.pixelStride] - (int)hl[x * h.pixelStride]);
    }
}

// Cleared to zero, so only what is later drawn into it casts a shadow.
juce::Image blankMask(juce::Rectangle<int> area)
{
    return juce::Image(juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true,
                       juce::SoftwareImageType());
}

// The path's shape grown (spread > 0) or shrunk (spread < 0) by `spread` pixels, drawn in white
// with `transform` into a fresh mask.
juce::Image shapeMask(juce::Rectangle<int> area, const juce::Path& path,
                      const juce::AffineTransform& transform, float spread)
{
    auto mask = blankMask(area);
    {
        juce::Graphics g(mask);
        g.setColour(juce::Colours::white);
        g.fillPath(path, transform);
        // A stroke of width 2 * spread lies half outside the edge, so the filled shape grows by
        // spread: spread 3 strokes 6 pixels wide, 3 of them beyond the outline.
        if (spread > 0.0f)
            g.strokePath(path, juce::PathStrokeType(2.0f * spread, juce::PathStrokeType::curved), transform);
    }

    // Shrinking erases a stroke of width -2 * spread along the edge from the fill: spread -2
    // strokes 4 pixels and takes away the 2 inside the outline.
    if (spread < 0.0f)
    {
        auto edge = blankMask(area);
        {
            juce::Graphics g(edge);
            g.setColour(juce::Colours::white);
            g.strokePath(path, juce::PathStrokeType(-2.0f * spread, juce::PathStrokeType::curved), transform);
        }
        subtractMask(mask, edge);
    }
    return mask;
}

// NaN becomes 0, and anything else is clamped to a quarter of int's range, leaving room for the
// margins added to it and for the width the rectangle derives from right minus left.
int toIntSaturated(double v)
{
    if (std::isnan(v))
        return 0;
    return (int)juce::jlimit((double)std::numeric_limits<int>::min() / 4,
                             (double)std::numeric_limits<int>::max() / 4, v);
}
} // namespace

DropShadow::DropShadow(std::initializer_list<ShadowParameters<int>> newLayers) : layers(newLayers) {}

DropShadow::DropShadow(std::vector<ShadowParameters<int>> newLayers) : layers(std::move(newLayers)) {}

DropShadow::~DropShadow() = default;

void DropShadow::setLayers(std::vector<ShadowParameters<int>> newLayers)
{
    layers = std::move(newLayers);
    cache.clear();
}

DropShadow::CachedLayer DropShadow::renderLayer(const ShadowParameters<int>& layer, const juce::Path& path,
                                                juce::Rectangle<int> physicalClip, float scale) const
{
    // Negative radii count as no blur. Radius and spread are given in logical pixels and scaled to
    // physical ones: radius 10 at scale 2 blurs 20 pixels, so reach is 21.
    const auto radius = (double)juce::jmax(0, layer.radius) * scale;
    const auto spread = (double)layer.spread * scale;
    const auto reach = (int)std::ceil(radius) + 1;

    // The offset is applied before scaling, so it is in logical pixels too.
    const auto toPhysical =
        juce::AffineTransform::translation((float)layer.offset.x, (float)layer.offset.y).scaled(scale);
    const auto bounds = path.getBoundsTransformed(toPhysical);

    CachedLayer result;

    if (layer.inner)
    {
        // An inner shadow only shows inside the path: everything outside its (moved) shape casts it.
        const auto inside = path.getBoundsTransformed(juce::AffineTransform::scale(scale));
        // The area follows the unmoved path, since inner layers are only painted inside it.
        const auto shown = juce::Rectangle<int>(toIntSaturated(std::floor(inside.getX())) - reach,
                                                toIntSaturated(std::floor(inside.getY())) - reach, 0, 0)
                               .withRight(toIntSaturated(std::ceil(inside.getRight())) + reach)
                               .withBottom(toIntSaturated(std::ceil(inside.getBottom())) + reach);
        // Grown by reach so that the blur takes in what lies just outside the visible part.
        result.area = shown.getIntersection(physicalClip.expanded(reach));
        if (result.area.isEmpty())
            return result;

        const auto transform = toPhysical.translated((float)-result.area.getX(), (float)-result.area.getY());
        result.mask = blankMask(result.area);
        // The whole area casts first, and taking the moved shape out leaves only its outside
        // casting. The shape is shrunk by spread here, so spread 2 moves the shadow 2 pixels
        // further inside.
        result.mask.clear(result.mask.getBounds(), juce::Colours::white);
        subtractMask(result.mask, shapeMask(result.area, path, transform, (float)-spread));
    }
    else
    {
        // The shape can reach |spread| pixels beyond the path's bounds, on top of the blur's
        // reach.
        const auto grow = reach + (int)std::ceil(std::abs(spread));
        const auto shown = juce::Rectangle<int>(toIntSaturated(std::floor(bounds.getX())) - grow,
                                                toIntSaturated(std::floor(bounds.getY())) - grow, 0, 0)
                               .withRight(toIntSaturated(std::ceil(bounds.getRight())) + grow)
                               .withBottom(toIntSaturated(std::ceil(bounds.getBottom())) + grow);
        result.area = shown.getIntersection(physicalClip.expanded(reach));
        if (result.area.isEmpty())
            return result;

        const auto transform = toPhysical.translated((float)-result.area.getX(), (float)-result.area.getY());
        result.mask = shapeMask(result.area, path, transform, (float)spread);
    }

    // Only this StackShadow's radius is read by drawForImage, which blurs the single-channel mask
    // in place.
    if (radius > 0.0)
        StackShadow(juce::Colours::black, {}, (unsigned)std::lround(radius), 0).drawForImage(result.mask);

    // The mask becomes an ARGB image whose alpha is the layer colour's alpha scaled by the mask.
    result.mask = StackShadow::tint(result.mask, layer.color);
    return result;
}

void DropShadow::render(juce::Graphics& g, const juce::Path& path, bool lowQuality)
{
    if (layers.empty() || path.isEmpty())
        return;

    // A scale below 1 is raised to 1, so a mask never has fewer pixels than the logical area it
    // covers.
    const float scale =
        lowQuality ? 1.0f : juce::jmax(1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto clip = g.getClipBounds();
    if (clip.isEmpty())
        return;

    // The clip in physical pixels, rounded outwards to whole pixels. It sets the cached masks'
    // extent and decides whether they can be reused.
    const auto physicalClip =
        clip.toFloat().transformedBy(juce::AffineTransform::scale(scale)).getSmallestIntegerContainer();

    // Any change of clip, even a small repaint region, rebuilds every layer. setLayers empties the
    // cache, so a new list with the same count is still caught by the size test.
    if (cache.size() != layers.size() || scale != cachedScale || physicalClip != cachedClip ||
        !(path == cachedPath))
    {
        cache.clear();
        for (const auto& layer : layers)
            cache.push_back(renderLayer(layer, path, physicalClip, scale));
        cachedPath = path;
        cachedScale = scale;
        cachedClip = physicalClip;
    }

    for (size_t i = 0; i < layers.size(); ++i)
    {
        const auto& layer = layers[i];
        const auto& rendered = cache[i];
        // Layers whose area missed the clip have no mask.
        if (!rendered.mask.isValid())
            continue;

        // Places the mask at its physical position and divides by scale: area x 40 at scale 2
        // lands at logical x 20.
        const auto toLogical =
            juce::AffineTransform::translation((float)rendered.area.getX(), (float)rendered.area.getY())
                .scaled(1.0f / scale);

        juce::Graphics::ScopedSaveState state(g);
        if (layer.inner)
            g.reduceClipRegion(path);
        // The colour's alpha is already in the image, and false keeps the current brush from
        // filling its alpha channel.
        g.setOpacity(1.0f);
        g.drawImageTransformed(rendered.mask, toLogical, false);
    }
}
} // namespace melatonin
