/*
 * Checks MelatoninShadow, which renders one or more shadow layers for a path into a Graphics
 * context. Each layer is built from a colour, radius, offset and spread, with a fifth, inner flag
 * used in the last test. Each test paints into a transparent image and measures alpha, using
 * inkCentroid and alphaBounds to find where the ink lands. Together the tests cover the offset,
 * spread, radius zero, several layers adding up, clipping, an empty path, a reused object, a 2x
 * transform with and without low quality, and an inner layer.
 */
#include "look/MelatoninShadow.h"
#include "support/ImageHarness.h"

#include <gtest/gtest.h>

using ImageHarness::alphaBounds;
using ImageHarness::countPixels;
using ImageHarness::paintWith;
using ImageHarness::pixelAt;

namespace
{
// Counts any pixel with nonzero alpha as ink.
const auto anyInk = [](juce::Colour c) { return c.getAlpha() > 0; };

juce::Path box(float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle(x, y, w, h);
    return p;
}

// Alpha-weighted mean of pixel centres; a blank image gives (0, 0). For example, a single pixel at
// (3, 4) with any alpha gives (3.5, 4.5).
juce::Point<double> inkCentroid(const juce::Image& image)
{
    double total = 0, sx = 0, sy = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const double a = pixelAt(image, x, y).getAlpha();
            total += a;
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
        }
    return total > 0 ? juce::Point<double>(sx / total, sy / total) : juce::Point<double>();
}
} // namespace

TEST(MelatoninShadow, PaintsABlurredCopyMovedByItsOffsetInItsColour)
{
    struct Case
    {
        const char* name;
        melatonin::ShadowParameters<int> layer;
    };
    const Case cases[] = {{"knob", {juce::Colour(0x88000000), 10, {4, 4}, 0}},
                          {"panel", {juce::Colour(0x22000000), 40, {0, 0}, 0}},
                          {"fader cap", {juce::Colour(0x77000000), 8, {4, 4}, 0}},
                          {"coloured, up and left", {juce::Colour(0xff3060c0), 5, {-6, -3}, 0}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MelatoninShadow shadow{c.layer};
        // The rectangle spans x 80..120 and y 70..130, centred on (100, 100), so the ink's
        // centroid should sit at 100 plus the offset: (104, 104) for the knob case.
        const auto path = box(80, 70, 40, 60);
        const auto image = paintWith(200, 200, [&](juce::Graphics& g) { shadow.render(g, path, false); });

        const auto centre = inkCentroid(image);
        EXPECT_NEAR(centre.x, 100.0 + c.layer.offset.x, 0.6);
        EXPECT_NEAR(centre.y, 100.0 + c.layer.offset.y, 0.6);

        const auto bounds = alphaBounds(image);
        // The blur may widen the shape by the radius on each side, with 2 pixels of slack: at most
        // 62 for a radius of 10. It must also be wider than the bare 40.
        EXPECT_LE(bounds.getWidth(), 40 + 2 * c.layer.radius + 2);
        EXPECT_GT(bounds.getWidth(), 40);

        // Where the blur cannot reach past the shape's edges, the colour shows in full.
        const auto middle = pixelAt(image, 100 + c.layer.offset.x, 100 + c.layer.offset.y);
        // Only radii under 20 are checked. With the panel's 40, the blur reaches the middle of a
        // 40-pixel-wide shape and fades it.
        if (c.layer.radius < 20)
        {
            EXPECT_NEAR(middle.getAlpha(), c.layer.color.getAlpha(), 1);
            EXPECT_NEAR(middle.getRed(), c.layer.color.getRed(), 3);
            EXPECT_NEAR(middle.getGreen(), c.layer.color.getGreen(), 3);
            EXPECT_NEAR(middle.getBlue(), c.layer.color.getBlue(), 3);
        }
    }
}

TEST(MelatoninShadow, SpreadGrowsOrShrinksTheShapeAndRadiusZeroIsSharp)
{
    const auto path = box(50, 50, 40, 30);
    for (int spread : {0, 6, -6})
    {
        SCOPED_TRACE("spread " + std::to_string(spread));
        MelatoninShadow shadow{{juce::Colours::black, 0, {0, 0}, spread}};
        const auto image = paintWith(140, 140, [&](juce::Graphics& g) { shadow.render(g, path, false); });
        // Measured at alpha 127, the half-strength edge. A spread of 6 gives (44, 44, 52, 42), and
        // -6 gives (56, 56, 28, 18).
        EXPECT_EQ(alphaBounds(image, 127),
                  juce::Rectangle<int>(50 - spread, 50 - spread, 40 + 2 * spread, 30 + 2 * spread));
        // (70, 65) is the rectangle's centre, which stays fully inside for all three spreads.
        EXPECT_EQ(pixelAt(image, 70, 65).getAlpha(), 255);
    }
}

TEST(MelatoninShadow, EveryLayerIsPainted)
{
    const auto path = box(60, 60, 30, 30);
    MelatoninShadow first{{juce::Colour(0x40000000), 6, {-20, 0}, 0}};
    MelatoninShadow both{{juce::Colour(0x40000000), 6, {-20, 0}, 0},
                         {juce::Colour(0x40000000), 6, {20, 0}, 0}};

    const auto one = paintWith(160, 160, [&](juce::Graphics& g) { first.render(g, path, false); });
    const auto two = paintWith(160, 160, [&](juce::Graphics& g) { both.render(g, path, false); });

    // The first layer is shifted to x 40..70 and the second to x 80..110. x 95 is reached only by
    // the second layer, and x 55 only by the first, which is why the two images agree there.
    EXPECT_GT(pixelAt(two, 95, 75).getAlpha(), 0);
    EXPECT_EQ(pixelAt(one, 95, 75).getAlpha(), 0);
    EXPECT_EQ(pixelAt(two, 55, 75).getAlpha(), pixelAt(one, 55, 75).getAlpha());
    // x 75 lies between the two shifted squares, where the test expects both blurred edges to add.
    EXPECT_GT(pixelAt(two, 75, 75).getAlpha(), pixelAt(one, 75, 75).getAlpha())
        << "overlapping layers add up";
}

TEST(MelatoninShadow, NothingOutsideTheClipAndNothingForAnEmptyPath)
{
    MelatoninShadow shadow{{juce::Colours::black, 10, {2, 2}, 3}};
    const auto clipped = paintWith(150, 150,
                                   [&](juce::Graphics& g)
                                   {
                                       // The shadow of the box at 10..50, with its offset of 2,
                                       // spread of 3 and radius of 10, stays well left of x 100,
                                       // so nothing may show.
                                       g.reduceClipRegion(100, 100, 50, 50);
                                       shadow.render(g, box(10, 10, 40, 40), false);
                                   });
    EXPECT_EQ(countPixels(clipped, anyInk), 0);

    const auto partly = paintWith(150, 150,
                                  [&](juce::Graphics& g)
                                  {
                                      g.reduceClipRegion(30, 0, 120, 150);
                                      shadow.render(g, box(10, 10, 40, 40), false);
                                  });
    // The left clip edge at x 30 cuts through the shadow: no ink before it, some after it.
    EXPECT_EQ(countPixels(partly, anyInk, {0, 0, 30, 150}), 0);
    EXPECT_GT(countPixels(partly, anyInk, {30, 0, 120, 150}), 0);

    const auto empty = paintWith(50, 50, [&](juce::Graphics& g) { shadow.render(g, juce::Path(), false); });
    EXPECT_EQ(countPixels(empty, anyInk), 0);
}

TEST(MelatoninShadow, ReusedObjectFollowsANewPathAndClip)
{
    // A member shadow (the fader cap's) renders a different path on each paint.
    MelatoninShadow member{{juce::Colour(0x77000000), 8, {4, 4}, 0}};
    // Returning to y 20 after y 60 checks that nothing from the earlier paint is left behind.
    for (float y : {20.0f, 60.0f, 20.0f})
    {
        const auto path = box(20, y, 13, 36);
        const auto reused = paintWith(80, 140, [&](juce::Graphics& g) { member.render(g, path, false); });
        MelatoninShadow fresh{{juce::Colour(0x77000000), 8, {4, 4}, 0}};
        const auto expected = paintWith(80, 140, [&](juce::Graphics& g) { fresh.render(g, path, false); });
        // The reused object must match a fresh one exactly: a zero maximum channel difference.
        EXPECT_EQ(ImageHarness::compare(reused, expected, 0).maxChannelDifference, 0) << "cap at " << y;
    }

    const auto clippedAfterwards = paintWith(80, 140,
                                             [&](juce::Graphics& g)
                                             {
                                                 g.reduceClipRegion(0, 0, 80, 40);
                                                 member.render(g, box(20, 20, 13, 36), false);
                                             });
    // Rows 40 and below are clipped away even though the cap reaches row 56.
    EXPECT_EQ(countPixels(clippedAfterwards, anyInk, {0, 40, 80, 100}), 0);
    EXPECT_GT(countPixels(clippedAfterwards, anyInk), 0);
}

TEST(MelatoninShadow, RendersAtThePixelScaleUnlessLowQuality)
{
    // On a 2x context the shadow covers the same logical area either way; only the detail differs.
    const auto path = box(20, 20, 30, 30);
    MelatoninShadow shadow{{juce::Colours::black, 6, {3, 3}, 0}};

    for (bool lowQuality : {false, true})
    {
        SCOPED_TRACE(lowQuality ? "low quality" : "full quality");
        const auto image = paintWith(160, 160,
                                     [&](juce::Graphics& g)
                                     {
                                         g.addTransform(juce::AffineTransform::scale(2.0f));
                                         shadow.render(g, path, lowQuality);
                                     });
        const auto centre = inkCentroid(image);
        // The path's centre of 35, shifted by 3, sits at 38 in logical units, which is 76 in
        // device pixels at 2x.
        EXPECT_NEAR(centre.x, 2 * (35.0 + 3), 1.0);
        EXPECT_NEAR(centre.y, 2 * (35.0 + 3), 1.0);
        EXPECT_EQ(pixelAt(image, 2 * 38, 2 * 38).getAlpha(), 255);
        // Logical x 15 lies 8 left of the shifted square's edge at 23, beyond the radius of 6, so
        // it must stay empty.
        EXPECT_EQ(pixelAt(image, 2 * (20 + 3 - 8), 2 * 38).getAlpha(), 0);
    }
}

TEST(MelatoninShadow, InnerLayerStaysInsideThePath)
{
    juce::Path path;
    path.addEllipse(20, 20, 60, 60);
    // The fifth field marks the layer as inner; the spread here is 2.
    MelatoninShadow shadow{{juce::Colours::black, 6, {3, 3}, 2, true}};
    const auto image = paintWith(100, 100, [&](juce::Graphics& g) { shadow.render(g, path, false); });

    // The ellipse spans rows 20..80, and no ink may appear above or below it.
    EXPECT_EQ(countPixels(image, anyInk, {0, 0, 100, 19}), 0);
    EXPECT_EQ(countPixels(image, anyInk, {0, 81, 100, 19}), 0);
    // The offset of (3, 3) makes the inside of the left edge darker than the inside of the right
    // edge.
    EXPECT_GT(pixelAt(image, 23, 50).getAlpha(), pixelAt(image, 77, 50).getAlpha());
    // The ellipse's centre is too far from its edge for the inner shadow to reach.
    EXPECT_EQ(pixelAt(image, 50, 50).getAlpha(), 0);
}
