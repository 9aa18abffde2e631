#pragma once

#include <juce_graphics/juce_graphics.h>

// The program's own blurred-shadow painter: the path is rendered in white into a temporary
// single-channel image covering only the visible shadow area, Stack-blurred, and the colour painted
// through it. Built on the stack for one paint; holds no resources.
//
//   StackShadow (juce::Colour (0x88000000), { 2, 2 }, 1, 0).drawInnerShadowForPath (g, path);
class StackShadow
{
public:
    StackShadow() = default;
    StackShadow(juce::Colour shadowColour, juce::Point<int> shadowOffset, unsigned int blurRadius,
                int shadowSpread)
        : colour(shadowColour), offset(shadowOffset), radius(blurRadius), spread(shadowSpread)
    {
    }

    juce::Colour colour;     // its alpha scales the whole shadow
    juce::Point<int> offset; // displacement of the shadow from the path
    unsigned int radius = 0; // blur radius; blurs below 2 act as 2, above 254 as 254
    int spread = 0;          // widens (drop) or narrows (inner) the shape before blurring

    // Drop shadow of the filled path. Leaves g's colour at `colour`.
    virtual void drawOuterShadowForPath(juce::Graphics& g, const juce::Path& path) const;
    // Shadow along the inside of the path's edge, painted only inside the path; g's clip region and
    // colour are unchanged afterwards.
    virtual void drawInnerShadowForPath(juce::Graphics& g, const juce::Path& path) const;
    // Blurred outline of the path stroked with `thickness` (rounded joints and ends).
    virtual void drawForPath(juce::Graphics& g, const juce::Path& path, float thickness) const;
    // Blurs the image in place with `radius`; an invalid image is ignored. Every channel of the
    // image is blurred, so single-channel images are the usual (and cheapest) case.
    virtual void drawForImage(juce::Image& image) const;

    // `colour` with its alpha scaled by each value of the single-channel `mask`, as an ARGB image.
    // Blitting it paints exactly what filling through the mask would, far more cheaply.
    static juce::Image tint(const juce::Image& mask, juce::Colour colour);
};
