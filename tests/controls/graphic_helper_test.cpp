/*
 * Exercises GraphicHelper's static drawing routines by painting into off-screen images with
 * ImageHarness::paintWith, then probing single pixels or counting pixels inside rectangles. The
 * border tests check where the title box, side lines and optional bottom bar land for fixed
 * geometry and each flag. The scale and shadow tests give the knob real bounds, and in most cases
 * a parent, because both routines take the component itself and place their drawing from it. The
 * pulse test compares two renders that differ only in the dashed flag, and installTheme runs
 * before the tests whose drawing includes text.
 */
#include "ControlsTestSupport.h"
#include "look/FilmStripKnob.h"
#include "look/GraphicHelper.h"
#include "look/ImageSlider.h"

using ImageHarness::countPixels;
using ImageHarness::paintWith;
using ImageHarness::pixelAt;

namespace
{
// The alpha threshold of 40 lets faint antialiased fringes from strokes just outside a probed
// rectangle count as empty rather than drawn.
bool drawn(juce::Colour c)
{
    return c.getAlpha() > 40;
}
} // namespace

// Same geometry for both flag values (x 10, y 0, 100 by 100), so the only difference between the
// two renders is whether the bottom bar appears.
TEST(Border, BottomBarOnlyWhenAskedAndSideLinesStopAboveIt)
{
    const juce::Colour side(0xff00ff00), text(0xffffffff), title(0xffff0000);
    for (const bool bottom : {true, false})
    {
        // SCOPED_TRACE tags any failure with the flag value, because both iterations use identical
        // assertions.
        SCOPED_TRACE(bottom);
        ControlsTest::installTheme();
        const auto image =
            paintWith(140, 120,
                      [&](juce::Graphics& g)
                      {
                          // The arguments are the side, text and title colours, the caption, the
                          // x, y, width and height, then the bottom flag, the two extension flags,
                          // a further true flag and 4.0f.
                          GraphicHelper::drawBorder(g, side, text, title, "LFO", 10.0f, 0.0f, 100.0f, 100.0f,
                                                    bottom, false, false, true, 4.0f);
                      });
        // Title box (11, 0, 98, 32) filled; side lines 2 wide at x 9 and 109 from y 32 to 96.
        EXPECT_EQ(pixelAt(image, 12, 2), title);
        // Columns 9 and 110 fall on the two 2-pixel side lines, which cover 9–10 and 109–110.
        EXPECT_EQ(pixelAt(image, 9, 40), side);
        EXPECT_EQ(pixelAt(image, 110, 95), side);
        // Row 96 is where the side lines stop. It is empty even when no bar is drawn, so the lines
        // end at the same height either way.
        EXPECT_EQ(pixelAt(image, 9, 96).getAlpha(), 0);
        // The bottom bar (11, 96, 98, 4).
        EXPECT_EQ(pixelAt(image, 50, 98) == title, bottom);
        // The frame's interior is left unpainted.
        EXPECT_EQ(pixelAt(image, 50, 50).getAlpha(), 0);
        // The title text, in its own colour, inside the box.
        EXPECT_GT(countPixels(image, [&](juce::Colour c) { return c == text; }, {11, 0, 98, 32}), 10);
    }
}

// Each case gives the extension flags and the first and last filled columns of the title box (row
// 1) and the bar (row 98). "plain" spans 11–108, matching the box (11, 0, 98, 32). The right flag
// moves the right end to 110 and the left flag moves the left end to 9, each by 2 pixels.
TEST(Border, ExtendedFramesWidenTitleAndBottomBar)
{
    const juce::Colour side(0xff00ff00), title(0xffff0000);
    struct Case
    {
        const char* name;
        bool right, left;
        int titleLeft, titleRight, barLeft, barRight;
    };
    const Case cases[] = {{"plain", false, false, 11, 108, 11, 108},
                          {"right", true, false, 11, 110, 11, 110},
                          {"left", false, true, 9, 108, 9, 108}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto image =
            paintWith(140, 120,
                      [&](juce::Graphics& g)
                      {
                          // The text colour equals the title colour and the caption is empty, so
                          // the title box is a single solid colour that can be probed anywhere.
                          GraphicHelper::drawBorder(g, side, title, title, "", 10.0f, 0.0f, 100.0f, 100.0f,
                                                    true, c.right, c.left, true, 4.0f);
                      });
        EXPECT_EQ(pixelAt(image, c.titleLeft, 1), title);
        // Each inner pixel is paired with its transparent outer neighbour, which pins the edge to
        // an exact column instead of only proving coverage.
        EXPECT_EQ(pixelAt(image, c.titleLeft - 1, 1).getAlpha(), 0);
        EXPECT_EQ(pixelAt(image, c.titleRight, 1), title);
        EXPECT_EQ(pixelAt(image, c.titleRight + 1, 1).getAlpha(), 0);
        EXPECT_EQ(pixelAt(image, c.barLeft, 98), title);
        EXPECT_EQ(pixelAt(image, c.barRight, 98), title);
        EXPECT_EQ(pixelAt(image, c.barRight + 1, 98).getAlpha(), 0);
    }
}

TEST(KnobScale, LabelsAndArcDependOnTheType)
{
    ControlsTest::installTheme();
    juce::Component parent;
    FilmStripKnob knob;
    // The knob stays hidden. drawScale receives it by pointer, so only its bounds at (40, 20, 40,
    // 40) matter, which puts its centre at (60, 40).
    parent.addChildComponent(knob);
    knob.setBounds(40, 20, 40, 40);
    // Label boxes: "0" at (35, 53, 10, 10) and "10" at (75, 53, 10, 10); "b" and "#" one lower.
    const juce::Rectangle<int> leftLabel(35, 53, 10, 11), rightLabel(75, 53, 10, 11);
    const juce::Rectangle<int> aboveKnob(63, 17, 2, 3); // between two ticks: only the flat / sharp arc passes

    struct Case
    {
        int type;
        bool labels, arc;
    };
    // Type 12 expects labels but no arc, type 4 neither, and type 2 both. The same knob and probes
    // serve all three.
    for (const auto& c : {Case{12, true, false}, Case{4, false, false}, Case{2, true, true}})
    {
        SCOPED_TRACE(c.type);
        auto colour = juce::Colour(0xff202020);
        const auto image = paintWith(
            120, 80, [&](juce::Graphics& g) { GraphicHelper::drawScale(g, &knob, colour, c.type); });
        EXPECT_EQ(countPixels(image, drawn, leftLabel) > 0, c.labels);
        EXPECT_EQ(countPixels(image, drawn, rightLabel) > 0, c.labels);
        EXPECT_EQ(countPixels(image, drawn, aboveKnob) > 0, c.arc);
        // Every type leaves the knob's middle free.
        EXPECT_EQ(countPixels(image, drawn, {56, 36, 8, 8}), 0);
    }
}

// The pulse is drawn at (10, 5) in black in both images.
TEST(Symbols, DashedPulseAddsItsSecondEdgeOnly)
{
    const auto plain = paintWith(40, 20,
                                 [](juce::Graphics& g)
                                 {
                                     g.setColour(juce::Colours::black);
                                     GraphicHelper::drawPulse(g, 10.0f, 5.0f, false);
                                 });
    const auto dashed = paintWith(40, 20,
                                  [](juce::Graphics& g)
                                  {
                                      g.setColour(juce::Colours::black);
                                      GraphicHelper::drawPulse(g, 10.0f, 5.0f, true);
                                  });
    // Between the pulse's top end (x 13.5) and the dashed drop (x 18.4), above the pulse's floor.
    const juce::Rectangle<int> secondEdge(15, 4, 5, 5);
    // Without the dashed flag the area between the top end and the drop stays empty. The dashed
    // render must put ink there.
    EXPECT_EQ(countPixels(plain, drawn, secondEdge), 0);
    EXPECT_GT(countPixels(dashed, drawn, secondEdge), 0);
    // Outside that area both draw the same pulse.
    EXPECT_EQ(countPixels(plain, drawn, {0, 0, 14, 20}), countPixels(dashed, drawn, {0, 0, 14, 20}));
}

// The knob's bounds (40, 40, 44, 44) put its centre at 62, 62.
TEST(Shadows, KnobShadowIsOffsetAndFaderShadowIgnoresTheFaderWidth)
{
    juce::Component parent;
    FilmStripKnob knob;
    ImageSlider narrow, wide;
    parent.addChildComponent(knob);
    knob.setBounds(40, 40, 44, 44);

    const auto knobShadow =
        paintWith(140, 140, [&](juce::Graphics& g) { GraphicHelper::drawShadow(g, &knob); });
    // Dark under the knob and centred on the knob's centre moved by (4, 4).
    EXPECT_GT(pixelAt(knobShadow, 66, 66).getAlpha(), 100);
    // This computes the alpha-weighted centroid of the whole image. The +0.5 uses pixel centres,
    // so a shadow centred on 66 really averages to 66.
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 140; ++x)
        {
            const double a = pixelAt(knobShadow, x, y).getAlpha();
            sum += a;
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
        }
    // ASSERT rather than EXPECT, so an empty image stops the test before the division by zero
    // below.
    ASSERT_GT(sum, 0.0);
    EXPECT_NEAR(sx / sum, 62.0 + 4.0, 1.0);
    EXPECT_NEAR(sy / sum, 62.0 + 4.0, 1.0);

    // The two faders share x, y and height and differ only in width (10 versus 60).
    narrow.setBounds(40, 10, 10, 127);
    wide.setBounds(40, 10, 60, 127);
    const auto a = paintWith(160, 160, [&](juce::Graphics& g) { GraphicHelper::drawShadow(g, &narrow); });
    const auto b = paintWith(160, 160, [&](juce::Graphics& g) { GraphicHelper::drawShadow(g, &wide); });
    // Zero tolerance: the two images must be pixel-identical, so the fader shadow is placed
    // without reference to the fader's width.
    EXPECT_EQ(ImageHarness::compare(a, b, 0).pixelsOverTolerance, 0);
    // Column 52 lies right of the narrow fader's edge at 50, so the shadow reaches past that
    // fader's own width.
    EXPECT_GT(pixelAt(a, 52, 70).getAlpha(), 0);
}
