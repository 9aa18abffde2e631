/*
 * Tests how StackShadow draws outer and inner shadows for paths into a Graphics context. It covers
 * clipping, centring, offset, colour, spread, partial repaints, restoring the context, and paths
 * or clips too small to matter. Each picture is painted by ImageHarness::paintWith and inspected
 * with pixelAt, countPixels and alphaBounds. StackShadow is built from colour, offset, radius and
 * spread in that order, then drawn with drawOuterShadowForPath, drawInnerShadowForPath, or
 * drawForPath with an extra float for a path's stroked outline.
 */
#include "look/StackShadow.h"
#include "support/ImageHarness.h"

#include <gtest/gtest.h>

#include <cfenv>

using ImageHarness::alphaBounds;
using ImageHarness::countPixels;
using ImageHarness::paintWith;
using ImageHarness::pixelAt;

namespace
{
// Counts a pixel as ink if it has any alpha, however faint.
const auto anyInk = [](juce::Colour c) { return c.getAlpha() > 0; };

juce::Path rectanglePath(float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle(x, y, w, h);
    return p;
}

// Columns where a row of the image first and last reaches half the peak alpha.
std::pair<int, int> halfPeakSpan(const juce::Image& image, int row)
{
    // The peak is found first so the threshold follows the row; alpha * 2 >= peak tests half the
    // peak without division, so peak 255 needs alpha 128. On an all-clear row the threshold is 0
    // and the whole row matches.
    int peak = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        peak = juce::jmax(peak, (int)pixelAt(image, x, row).getAlpha());
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (pixelAt(image, x, row).getAlpha() * 2 >= peak)
        {
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}
} // namespace

TEST(StackShadow, ShadowFartherThanTheBlurOutsideTheClipDrawsNothing)
{
    // The clip is (50, 50, 40, 40); a radius-10 shadow reaches 11 pixels past its path.
    struct Case
    {
        const char* name;
        juce::Rectangle<float> path;
        juce::Point<int> offset;
        bool drawsInsideClip;
    };
    // Measured from the clip's left edge at 50: "just beyond" ends at 38, 12 short of it; "within"
    // ends at 46, 4 short; "carries it in" moves 0..20 to 40..60; "carries it away" moves 60..70
    // to 120..130, past the right edge at 90.
    const Case cases[] = {
        {"far left", {0, 60, 20, 10}, {}, false},
        {"just beyond the reach", {10, 60, 28, 10}, {}, false},
        {"offset carries it away", {60, 60, 10, 10}, {60, 0}, false},
        {"within the reach", {10, 60, 36, 10}, {}, true},
        {"offset carries it in", {0, 60, 20, 10}, {40, 0}, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const StackShadow shadow(juce::Colour(0xff000000), c.offset, 10, 0);
        // Both kinds must keep all ink inside the clip; only the outer shadow is checked against
        // drawsInsideClip.
        for (bool inner : {false, true})
        {
            const auto image = paintWith(140, 140,
                                         [&](juce::Graphics& g)
                                         {
                                             g.reduceClipRegion(50, 50, 40, 40);
                                             const auto path =
                                                 rectanglePath(c.path.getX(), c.path.getY(),
                                                               c.path.getWidth(), c.path.getHeight());
                                             if (inner)
                                                 shadow.drawInnerShadowForPath(g, path);
                                             else
                                                 shadow.drawOuterShadowForPath(g, path);
                                         });
            // Ink in the whole image minus ink inside the clip is the ink outside it, which must
            // be none.
            EXPECT_EQ(countPixels(image, anyInk, {0, 0, 140, 140}) -
                          countPixels(image, anyInk, {50, 50, 40, 40}),
                      0)
                << "ink outside the clip";
            if (!inner)
            {
                EXPECT_EQ(countPixels(image, anyInk) > 0, c.drawsInsideClip);
            }
        }
    }
}

TEST(StackShadow, DropShadowIsCentredOnThePathAndSpreadWidensItsShape)
{
    // A 40 x 20 rectangle at (40, 50). The blur is symmetric, so the half-peak span shows the
    // shape's width before blurring; spread widens it by spread in all, half on each side.
    const auto path = rectanglePath(40, 50, 40, 20);

    struct Case
    {
        int spread, expectedWidth;
    };
    // The rectangle spans 40..79, centred at 60; spread 4 expects a half-peak span of 44 columns,
    // 38 to 81, whose midpoint (38 + 81 + 1) / 2 is still 60.
    for (const auto& c : {Case{0, 40}, Case{4, 44}, Case{10, 50}})
    {
        SCOPED_TRACE("spread " + std::to_string(c.spread));
        const auto image = paintWith(
            120, 120,
            [&](juce::Graphics& g)
            { StackShadow(juce::Colour(0xff000000), {}, 6, c.spread).drawOuterShadowForPath(g, path); });
        // Row 60 is the rectangle's vertical middle (50 + 20 / 2), so the span shows only the
        // horizontal extent.
        const auto [first, last] = halfPeakSpan(image, 60);
        EXPECT_NEAR(last - first + 1, c.expectedWidth, 1);
        // The +1 turns the inclusive column range into a pixel-edge midpoint, so columns 40..79
        // give exactly 60.
        EXPECT_NEAR((first + last + 1) / 2.0, 60.0, 0.5) << "centre";
    }
}

TEST(StackShadow, DropShadowFollowsTheOffsetAndPaintsInItsColour)
{
    const auto path = rectanglePath(30, 30, 20, 20);
    const auto image = paintWith(100, 100,
                                 [&](juce::Graphics& g)
                                 {
                                     StackShadow shadow(juce::Colour(0x80ff0000), {7, -5}, 6, 0);
                                     shadow.drawOuterShadowForPath(g, path);
                                 });
    // Green is set before drawing and a square filled afterwards at (0, 90), far from the shadow;
    // reading that square shows which colour the context holds after the call.
    const auto colourLeft =
        paintWith(100, 100,
                  [&](juce::Graphics& g)
                  {
                      g.setColour(juce::Colours::green);
                      StackShadow(juce::Colour(0x80ff0000), {7, -5}, 6, 0).drawOuterShadowForPath(g, path);
                      g.fillRect(0, 90, 10, 10);
                  });
    const auto left = pixelAt(colourLeft, 5, 95);
    EXPECT_NEAR(left.getAlpha(), 0x80, 1) << "the colour is left at the shadow's";
    EXPECT_NEAR(left.getRed(), 0xff, 3);
    EXPECT_EQ(left.getGreen(), 0);

    // Deep inside the moved shape the blur has full value: the colour exactly, alpha included.
    const auto centre = pixelAt(image, 40 + 7, 40 - 5);
    EXPECT_NEAR(centre.getAlpha(), 0x80, 1);
    EXPECT_NEAR(centre.getRed(), 0xff, 3);
    EXPECT_EQ(centre.getGreen(), 0);

    const auto bounds = alphaBounds(image);
    // The rectangle's centre (40, 40) moved by (7, -5) must be the centre of all ink, and the ink
    // may be at most 20 + 2 * 6 = 32 wide.
    EXPECT_EQ(bounds.getCentre(), juce::Point<int>(40 + 7, 40 - 5));
    EXPECT_LE(bounds.getWidth(), 20 + 2 * 6);
}

TEST(StackShadow, PartialRepaintGivesTheSamePixelsInsideTheClip)
{
    juce::Path path;
    path.addEllipse(20, 25, 50, 30);
    const StackShadow shadow(juce::Colour(0xcc102030), {3, 4}, 9, 0);

    const auto whole =
        paintWith(100, 100, [&](juce::Graphics& g) { shadow.drawOuterShadowForPath(g, path); });
    const auto part = paintWith(100, 100,
                                [&](juce::Graphics& g)
                                {
                                    // The clip covers part of the ellipse's right side and its
                                    // shadow, so the partial render must reproduce the whole
                                    // render there.
                                    g.reduceClipRegion(55, 40, 30, 30);
                                    shadow.drawOuterShadowForPath(g, path);
                                });

    // Equal up to the rasteriser's rounding of the curve at a different translation.
    const auto clip = juce::Rectangle<int>(55, 40, 30, 30);
    EXPECT_LE(ImageHarness::compare(whole.getClippedImage(clip), part.getClippedImage(clip), 0)
                  .maxChannelDifference,
              1);
    // More than 300 ink pixels in the 900-pixel clip shows the clipped render really drew rather
    // than matching by drawing nothing.
    EXPECT_GT(countPixels(part, anyInk), 300);
}

TEST(StackShadow, InnerShadowStaysInsideItsPathAndRestoresTheContext)
{
    struct Case
    {
        const char* name;
        juce::Path path;
        juce::Point<int> offset;
        unsigned radius;
        int spread;
    };
    juce::Path ellipse, roundedBox, star;
    ellipse.addEllipse(20, 20, 60, 40);
    roundedBox.addRoundedRectangle(15.5f, 18.0f, 70.0f, 50.0f, 8.0f);
    star.addStar({50, 50}, 5, 12, 35);
    const Case cases[] = {{"ellipse", ellipse, {2, 2}, 8, 0},
                          {"rounded box, display style", roundedBox, {0, 0}, 20, 4},
                          {"star, large offset", star, {-6, 9}, 5, 2}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto image = paintWith(
            100, 100,
            [&](juce::Graphics& g)
            {
                g.reduceClipRegion(5, 5, 90, 90);
                g.setColour(juce::Colours::green);
                StackShadow(juce::Colour(0xff000000), c.offset, c.radius, c.spread)
                    .drawInnerShadowForPath(g, c.path);

                // The clip bounds must be the same after the call as they were set before it.
                EXPECT_EQ(g.getClipBounds(), juce::Rectangle<int>(5, 5, 90, 90));
                g.fillRect(5, 5, 2, 2); // outside every path: shows the clip and colour are restored
            });
        EXPECT_EQ(pixelAt(image, 5, 5), juce::Colours::green);
        // (4, 4) lies just outside the clip, so zero alpha there shows the green fill was still
        // clipped.
        EXPECT_EQ(pixelAt(image, 4, 4).getAlpha(), 0);

        ASSERT_GT(countPixels(image, anyInk), 0);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
            {
                // Pixels the path's anti-aliased edge touches may take some ink.
                const auto pixel = juce::Rectangle<float>((float)x, (float)y, 1.0f, 1.0f);
                // The pixel's two diagonals and four sides; with the centre test, a pixel counts
                // as touched if the path contains its centre or crosses any of these segments.
                const juce::Line<float> lines[] = {{pixel.getTopLeft(), pixel.getBottomRight()},
                                                   {pixel.getTopRight(), pixel.getBottomLeft()},
                                                   {pixel.getTopLeft(), pixel.getTopRight()},
                                                   {pixel.getBottomLeft(), pixel.getBottomRight()},
                                                   {pixel.getTopLeft(), pixel.getBottomLeft()},
                                                   {pixel.getTopRight(), pixel.getBottomRight()}};
                bool touched = c.path.contains(pixel.getCentre());
                for (const auto& line : lines)
                    touched = touched || c.path.intersectsLine(line);
                // The corner with x < 7 and y < 7 holds the green 2 x 2 square and is excused.
                if (!touched && !(x < 7 && y < 7))
                {
                    ASSERT_EQ(pixelAt(image, x, y).getAlpha(), 0) << "outside the path at " << x << "," << y;
                }
            }
    }
}

TEST(StackShadow, InnerShadowIsDarkestOnTheEdgesItIsOffsetFrom)
{
    const auto path = rectanglePath(20, 20, 60, 60);
    const auto image =
        paintWith(100, 100,
                  [&](juce::Graphics& g) {
                      StackShadow(juce::Colour(0xff000000), {2, 2}, 6, 0).drawInnerShadowForPath(g, path);
                  });
    // With offset (2, 2), 3 pixels inside the left and top edges must be darker than 4 pixels
    // inside the right and bottom, and the centre, 30 pixels in, must stay clear at radius 6.
    EXPECT_GT(pixelAt(image, 23, 50).getAlpha(), pixelAt(image, 76, 50).getAlpha()) << "left over right";
    EXPECT_GT(pixelAt(image, 50, 23).getAlpha(), pixelAt(image, 50, 76).getAlpha()) << "top over bottom";
    EXPECT_EQ(pixelAt(image, 50, 50).getAlpha(), 0) << "the middle stays clear";
}

TEST(StackShadow, PathsWithoutWidthOrHeightAreSafeWithSpread)
{
    // Their integer bounds are 0 wide or high, which leaves nothing to scale by the spread.
    juce::Path vertical, horizontal, point;
    vertical.startNewSubPath(40, 20);
    vertical.lineTo(40, 70);
    horizontal.startNewSubPath(20, 40);
    horizontal.lineTo(70, 40);
    point.startNewSubPath(50, 50);
    // lineTo the start point gives a path with neither width nor height.
    point.lineTo(50, 50);

    for (const auto* path : {&vertical, &horizontal, &point})
        for (int spread : {4, -4})
        {
            const StackShadow shadow(juce::Colour(0xff000000), {1, 1}, 5, spread);
            bool dividedByZero = false;
            const auto image = paintWith(100, 100,
                                         [&](juce::Graphics& g)
                                         {
                                             // The exception flags are cleared just before the two
                                             // draws and read just after, so a division by zero or
                                             // an invalid operation in either call is seen even
                                             // though nothing traps.
                                             std::feclearexcept(FE_ALL_EXCEPT);
                                             shadow.drawOuterShadowForPath(g, *path);
                                             shadow.drawInnerShadowForPath(g, *path);
                                             dividedByZero =
                                                 std::fetestexcept(FE_DIVBYZERO | FE_INVALID) != 0;
                                         });
            EXPECT_FALSE(dividedByZero) << "spread " << spread;
            // Neither shape has an inside: nothing to fill, and the inner shadow is clipped away.
            EXPECT_EQ(countPixels(image, anyInk), 0) << "spread " << spread;
        }

    // The outline of a zero-height path still casts its blurred stroke.
    const auto stroked =
        paintWith(100, 100,
                  [&](juce::Graphics& g) {
                      // The horizontal line runs along y = 40 from x 20 to 70; with zero offset,
                      // (45, 40) on the line must get ink and the ink's bounds must stay centred
                      // on y = 40.
                      StackShadow(juce::Colour(0xff000000), {0, 0}, 3, 4).drawForPath(g, horizontal, 2.0f);
                  });
    EXPECT_GT(pixelAt(stroked, 45, 40).getAlpha(), 0);
    EXPECT_EQ(alphaBounds(stroked).getCentreY(), 40);
}

TEST(StackShadow, TooSmallAreasDrawNothing)
{
    // The clip leaves at most two rows of shadow area.
    const auto image = paintWith(60, 60,
                                 [&](juce::Graphics& g)
                                 {
                                     // The clip is the single top row and the rectangle starts one
                                     // row below it, with radius 0; nothing may be drawn.
                                     g.reduceClipRegion(0, 0, 60, 1);
                                     StackShadow(juce::Colour(0xff000000), {}, 0, 0)
                                         .drawOuterShadowForPath(g, rectanglePath(10, 1, 20, 20));
                                 });
    EXPECT_EQ(countPixels(image, anyInk), 0);
}
