#include "SequencerTestSupport.h"

using SequencerTest::Editor;

namespace
{
// The frame with a pattern that shows every cell state: the four modes, offsets either side of 0
// and beyond the slider, velocities from low to full, a playing step and cells beyond the count.
struct Painted : Editor
{
    Painted()
    {
        store.numberOfSteps = 12;
        for (int j = 0; j < 16; ++j)
        {
            auto& s = store.getStep(j);
            s.reset();
            ZarnSequencerStep::applyStepMode(s, j % 4);
            s.noteoffset = (j - 6) * 5;
            s.velocity = (float)(j + 1) / 16.0f;
        }
        store.getStep(15).noteoffset = 70;
        store.changed = true;
        play(2);
    }
    juce::Image paint(float scale = 1.0f) { return ImageHarness::paintComponent(*frame, scale); }
    // Where a cell starts inside the frame image.
    int cellX(int k) { return 20 + cell(k).getX(); }
};

bool near(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return ControlsTest::near(a, b, tolerance);
}
} // namespace

TEST(SequencerPaint, CellRowsShowTheirStates)
{
    Painted e;
    const auto image = e.paint();
    SequencerTest::saveForViewing(e.paint(3.0f), "sequencer-frame");

    // The number row: shaded, or the playing colour at half opacity over the background.
    const auto shadedRow = SequencerTest::panel.overlaidWith(juce::Colour(0x22000000));
    const auto playingRow =
        SequencerTest::panel.overlaidWith(SequencerTest::velocityBar.withAlpha((juce::uint8)0x80));
    EXPECT_TRUE(near(ImageHarness::pixelAt(image, e.cellX(1) + 2, 2), shadedRow));
    EXPECT_TRUE(near(ImageHarness::pixelAt(image, e.cellX(2) + 2, 2), playingRow));

    // Cells beyond the count are covered with the inactive colour.
    EXPECT_TRUE(near(ImageHarness::pixelAt(image, e.cellX(12) + 2, 2),
                     SequencerTest::inactiveFill.overlaidWith(juce::Colour(0x22000000)), 3) ||
                near(ImageHarness::pixelAt(image, e.cellX(12) + 2, 2), SequencerTest::inactiveFill));
    EXPECT_FALSE(near(ImageHarness::pixelAt(image, e.cellX(11) + 2, 30),
                      ImageHarness::pixelAt(image, e.cellX(12) + 2, 30), 8));

    // The glyph: a dot at the centre for plain and slide, a ring (hollow centre) for envelope
    // slide, and for a pause two bars with a gap at the centre.
    const auto glyphAt = [&](int k, int dx, int y)
    { return ImageHarness::pixelAt(image, e.cellX(k) + 16 + dx, y); };
    const auto isGlyph = [](juce::Colour c) { return near(c, SequencerTest::glyph, 40); };
    EXPECT_TRUE(isGlyph(glyphAt(0, 0, 32))) << "plain: dot";
    EXPECT_TRUE(isGlyph(glyphAt(1, 0, 32))) << "slide: dot";
    EXPECT_FALSE(isGlyph(glyphAt(2, 0, 32))) << "envelope slide: ring";
    EXPECT_FALSE(isGlyph(glyphAt(3, 0, 32))) << "pause: gap between the bars";
    EXPECT_TRUE(isGlyph(glyphAt(3, -3, 32))) << "pause: left bar";
    EXPECT_TRUE(isGlyph(glyphAt(3, 2, 32))) << "pause: right bar";
    // The arc over the dot appears only for the two slide modes.
    const auto arcPixels = [&](int k) {
        return ImageHarness::countPixels(image, isGlyph, {e.cellX(k) + 4, 23, 25, 5});
    };
    EXPECT_EQ(arcPixels(0), 0);
    EXPECT_GT(arcPixels(1), 4);
    EXPECT_GT(arcPixels(2), 4);
    EXPECT_EQ(arcPixels(3), 0);
}

TEST(SequencerPaint, BarsFollowValuesAndTheBipolarSliderStartsAtItsCentre)
{
    Painted e;
    // Velocity bar: the value line of 3/4 sits a quarter down the bar, of 1/16 near its bottom.
    const auto image = e.paint();
    const auto isBar = [](juce::Colour c)
    { return c.getRed() > 150 && c.getGreen() < 140 && c.getBlue() < 90; };
    const auto barTop = [&](int k)
    {
        for (int y = 45; y < 73; ++y)
            if (isBar(ImageHarness::pixelAt(image, e.cellX(k) + 16, y)))
                return y;
        return 73;
    };
    EXPECT_NEAR(barTop(11), 45 + 7, 1);
    EXPECT_GE(barTop(0), 69);
    EXPECT_LT(barTop(8), barTop(4));

    // Offsets below 0 fill down from the slider's middle, above 0 up to it.
    const int middle = 75 + (150 - 77) / 2;
    const auto sliderShade = [&](int k, int y) { return ImageHarness::pixelAt(image, e.cellX(k) + 16, y); };
    const auto background = sliderShade(6, middle + 20); // offset 0: nothing beyond the line
    EXPECT_FALSE(near(sliderShade(0, middle + 10), background, 2)) << "offset -30 fills below the middle";
    EXPECT_TRUE(near(sliderShade(0, middle - 10), background, 2)) << "offset -30 leaves above the middle";
    EXPECT_FALSE(near(sliderShade(11, middle - 10), background, 2)) << "offset 25 fills above the middle";
    EXPECT_TRUE(near(sliderShade(11, middle + 10), background, 2)) << "offset 25 leaves below the middle";
}
