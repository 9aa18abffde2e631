#include "ControlsTestSupport.h"
#include "look/FilmStripKnob.h"
#include "look/FilmStripKnobHorizontal.h"
#include "look/GraphicHelper.h"
#include "look/ImageSlider.h"
#include "look/ZarnArrowButton.h"
#include "look/ZarnComboBox.h"

#include <cmath>

using ControlsTest::setUpLike;
using ImageHarness::paintComponent;
using ImageHarness::pixelAt;

TEST(KnobGeometry, PointerAnglesOfFourAndThousandStepKnobs)
{
    struct Case
    {
        int steps;
        double value;
        int index;
        float angle;
    };
    const Case cases[] = {
        {4, 0.0, 0, -1.0466666f},  {4, 0.5, 2, 0.26166677f},   {4, 1.0, 3, 0.9158335f},
        {4, 0.16, 0, -1.0466666f}, {4, 0.17, 1, -0.39250004f}, {1000, 0.0, 0, -2.355f},
        {1000, 0.5, 500, 0.0f},    {1000, 1.0, 999, 2.35029f}, {1000, 0.25, 250, -1.1775f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.steps) + " steps at " + juce::String(c.value));
        EXPECT_EQ(FilmStripKnob::positionIndex(c.value, c.steps), c.index);
        EXPECT_NEAR(FilmStripKnob::pointerAngle(c.value, c.steps), c.angle, 2e-6);
    }
}

TEST(KnobGeometry, FewerThanTwoStepsDrawTheStartPositionWithoutDividingByZero)
{
    for (int steps : {-3, 0, 1})
    {
        SCOPED_TRACE(steps);
        EXPECT_EQ(FilmStripKnob::positionIndex(0.8, steps), 0);
        const float angle = FilmStripKnob::pointerAngle(0.8, steps);
        EXPECT_TRUE(std::isfinite(angle));
        EXPECT_FLOAT_EQ(angle, -2.355f);

        EXPECT_FLOAT_EQ(FilmStripKnobHorizontal::thumbX(0.8, steps, 44, 14), 0.0f);

        FilmStripKnob knob;
        knob.stepCount = steps;
        setUpLike(knob, 0.8);
        FilmStripKnobHorizontal selector;
        selector.stepCount = steps;
        setUpLike(selector, 0.8);
        EXPECT_TRUE(paintComponent(knob).isValid());
        EXPECT_TRUE(paintComponent(selector).isValid());
    }
}

TEST(KnobGeometry, FortyFourPixelKnobDiscAndPointer)
{
    // Pointer straight up: from 4.8246 to 16.082 pixels above the centre (22, 22).
    const auto up = FilmStripKnob::pointerLine(44, 0.0f);
    EXPECT_NEAR(up.getStartX(), 22.0f, 1e-4);
    EXPECT_NEAR(up.getStartY(), 22.0f - 4.8246f, 1e-4);
    EXPECT_NEAR(up.getEndY(), 22.0f - 16.082f, 1e-4);

    // Past +-1.57 the pointer points down.
    const auto down = FilmStripKnob::pointerLine(44, 2.35029f);
    EXPECT_GT(down.getEndY(), 22.0f);
    EXPECT_GT(down.getEndX(), 22.0f);
    EXPECT_NEAR(down.getLength(), 0.7f * 16.082f, 1e-3);

    FilmStripKnob knob;
    knob.stepCount = 1000;
    setUpLike(knob, 0.5);
    const auto image = paintComponent(knob);

    // The outer disc runs from 3.08 with diameter 37.84.
    const auto bounds = ImageHarness::alphaBounds(image, 128);
    EXPECT_EQ(bounds, juce::Rectangle<int>(3, 3, 38, 38));

    const auto isOrange = [](juce::Colour c) { return ControlsTest::near(c, juce::Colour(0xffe87517), 40); };
    EXPECT_TRUE(isOrange(pixelAt(image, 22, 12)));
    EXPECT_FALSE(isOrange(pixelAt(image, 22, 32)));
}

TEST(SwitchGeometry, ThumbPositionsOfTheThreePositionSwitch)
{
    struct Case
    {
        double value;
        float x;
    };
    const Case cases[] = {{0.0, 0.0f},  {0.24, 0.0f},  {0.26, 15.0f},
                          {0.5, 15.0f}, {0.76, 30.0f}, {1.0, 30.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_FLOAT_EQ(FilmStripKnobHorizontal::thumbX(c.value, 3, 44, 14), c.x);

        FilmStripKnobHorizontal selector;
        selector.stepCount = 3;
        setUpLike(selector, c.value);
        const auto image = paintComponent(selector);
        // The thumb's light rim sits at the middle height, one pixel inside its left edge.
        const auto isThumb = [](juce::Colour col) { return col.getBrightness() > 0.45f; };
        EXPECT_TRUE(isThumb(pixelAt(image, (int)c.x + 7, 7)));
        EXPECT_EQ(ImageHarness::countPixels(image, isThumb, {(int)c.x + 1, 0, 12, 14}),
                  ImageHarness::countPixels(image, isThumb));
    }
}

TEST(SwitchGeometry, EmptySwitchDrawsNothing)
{
    FilmStripKnobHorizontal selector;
    selector.stepCount = 3;
    selector.setBounds(0, 0, 0, 14);
    auto image = ImageHarness::paintWith(10, 10, [&](juce::Graphics& g) { selector.paint(g); });
    EXPECT_TRUE(ImageHarness::alphaBounds(image).isEmpty());
}

TEST(FaderGeometry, CapPositions)
{
    struct Case
    {
        const char* name;
        int positions;
        double value;
        float top;
    };
    const Case cases[] = {
        {"continuous at 0", 0, 0.0, 82.0f}, {"continuous at 0.5", 0, 0.5, 43.0f},
        {"continuous at 1", 0, 1.0, 5.0f},  {"three at 0", 3, 0.0, 57.25f},
        {"three at 0.5", 3, 0.5, 44.25f},   {"three at 1", 3, 1.0, 31.25f},
        {"two at 0", 2, 0.0, 55.625f},      {"two at 1", 2, 1.0, 32.625f},
        {"one position", 1, 0.7, 55.625f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(ImageSlider::capTop(c.value, 0.0, 1.0, c.positions, 77), c.top);
    }
    // A continuous fader uses the slider's own range; an empty range keeps the cap at the bottom.
    EXPECT_FLOAT_EQ(ImageSlider::capTop(0.0, -1.0, 1.0, 0, 77), 43.0f);
    EXPECT_FLOAT_EQ(ImageSlider::capTop(0.3, 0.3, 0.3, 0, 77), 82.0f);
}

TEST(FaderGeometry, PaintedCapFollowsTheValue)
{
    for (double value : {0.0, 0.5, 1.0})
    {
        SCOPED_TRACE(value);
        ControlsTest::installTheme();
        ImageSlider fader;
        setUpLike(fader, value);
        const auto image = paintComponent(fader);
        const int top = (int)ImageSlider::capTop(value, 0.0, 1.0, 0, 77);

        // The cap's black frame starts at its top, its grey body one pixel further in, and the
        // orange line crosses it 17 pixels below its top.
        EXPECT_TRUE(ControlsTest::near(pixelAt(image, 5, top), juce::Colours::black, 4));
        EXPECT_TRUE(ControlsTest::near(pixelAt(image, 6, top + 16), juce::Colour(0xff343434), 4));
        EXPECT_TRUE(ControlsTest::near(pixelAt(image, 11, top + 17), juce::Colour(0xffe87517), 4));
        EXPECT_TRUE(ControlsTest::near(pixelAt(image, 11, top + 18), juce::Colour(0xffe87517), 4));
        EXPECT_FALSE(ControlsTest::near(pixelAt(image, 11, top + 19), juce::Colour(0xffe87517), 40));
        // Above the cap: the slot in the panel colour darkened by 1 / 1.2 (0x91 -> 0x79).
        if (top > 12)
        {
            EXPECT_TRUE(ControlsTest::near(pixelAt(image, 16, top - 4), juce::Colour(0xff797878), 12));
        }
        // Nothing is drawn right of x 19 but the cap's shadow.
        EXPECT_EQ(pixelAt(image, 39, 4).getAlpha(), 0);
    }
}

TEST(ScaleGeometry, KnobScaleTicks)
{
    // A 40-pixel knob: 13 ticks between radius 6.6 and 22, ticks 0, 6 and 12 twice as thick.
    const auto ticks = GraphicHelper::knobScaleTicks({100, 50, 40, 40}, 12);
    ASSERT_EQ(ticks.size(), 13);
    const juce::Point<float> centre(120.0f, 70.0f);
    for (const auto& t : ticks)
    {
        SCOPED_TRACE(t.number);
        EXPECT_NEAR(t.angle, -2.355f + 0.3925f * (float)t.number, 1e-5);
        EXPECT_NEAR(t.line.getStart().getDistanceFrom(centre), 6.6f, 1e-3);
        EXPECT_NEAR(t.line.getEnd().getDistanceFrom(centre), 22.0f, 1e-3);
        EXPECT_FLOAT_EQ(t.thickness, t.number % 6 == 0 ? 2.0f : 1.0f);
        // Clockwise from the top: left of the centre before the middle tick, right after it.
        if (t.number != 6)
        {
            EXPECT_EQ(t.line.getEndX() > centre.x, t.number > 6);
        }
    }
    // The end ticks point below the centre, the middle one straight up.
    EXPECT_GT(ticks[0].line.getEndY(), centre.y);
    EXPECT_NEAR(ticks[6].line.getEndY(), centre.y - 22.0f, 1e-3);

    const auto four = GraphicHelper::knobScaleTicks({0, 0, 44, 44}, 4);
    ASSERT_EQ(four.size(), 4);
    const float expected[] = {-1.009f, -0.336f, 0.336f, 1.009f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(four[i].angle, expected[i], 1e-3);
        EXPECT_FLOAT_EQ(four[i].thickness, 1.0f);
    }

    const auto two = GraphicHelper::knobScaleTicks({0, 0, 44, 44}, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].number, 0);
    EXPECT_EQ(two[1].number, 12);
    EXPECT_FLOAT_EQ(two[0].thickness, 1.0f);
}

TEST(ScaleGeometry, FaderScaleLinesOnATwoHundredPixelFader)
{
    const juce::Array<int> expected{21, 36, 51, 66, 81, 96, 111, 126, 141, 156, 172};
    EXPECT_EQ(GraphicHelper::faderScaleLineOffsets(200), expected);

    // Painted: exactly those rows carry a line across the span, label rows in the label colour.
    juce::Component fader;
    fader.setBounds(20, 10, 40, 200);
    juce::Colour tick(0xff00ff00), label(0xffff0000);
    ControlsTest::installTheme();
    const auto image = ImageHarness::paintWith(
        100, 240,
        [&](juce::Graphics& g) { GraphicHelper::drawScale(g, tick, label, fader, fader, "10", "5", "0"); });

    for (int y = 0; y < 240; ++y)
    {
        const auto c = pixelAt(image, 40, y); // between the labels, on the lines only
        const int index = expected.indexOf(y - 10);
        SCOPED_TRACE(y);
        if (index < 0)
            EXPECT_EQ(c.getAlpha(), 0);
        else
            EXPECT_EQ(c, index % 5 == 0 ? label : tick);
    }
    // Lines run from 6 pixels left of the fader to 10 pixels short of its right edge.
    const int firstLine = 10 + 21;
    EXPECT_EQ(pixelAt(image, 14, firstLine), label);
    EXPECT_EQ(pixelAt(image, 13, firstLine).getAlpha(), 0);
    EXPECT_EQ(pixelAt(image, 49, firstLine), label);
    EXPECT_EQ(pixelAt(image, 50, firstLine + 15).getAlpha(), 0);
}

TEST(ComboBoxGeometry, TextAndArrowOfAnEightyByTwentyFourBox)
{
    EXPECT_EQ(ZarnComboBox::textArea(80.0f, 24.0f), juce::Rectangle<float>(4.0f, 0.0f, 64.0f, 24.0f));
    const auto arrow = ZarnComboBox::arrowPath(80.0f, 24.0f).getBounds();
    EXPECT_NEAR(arrow.getX(), 68.0f, 1e-4);
    EXPECT_NEAR(arrow.getRight(), 76.0f, 1e-4);
    EXPECT_NEAR(arrow.getY(), 8.0f, 1e-4);
    EXPECT_NEAR(arrow.getBottom(), 16.0f, 1e-4);
}

TEST(ArrowGeometry, TrianglePointsTheWayOfItsDirection)
{
    // A 20 x 24 arrow: 10 long, 15 high, centred on the vertical middle.
    const auto right = ZarnArrowButton::arrowPath(20.0f, 24.0f, 0);
    const auto left = ZarnArrowButton::arrowPath(20.0f, 24.0f, 1);
    EXPECT_EQ(right.getBounds(), juce::Rectangle<float>(5.0f, 4.5f, 10.0f, 15.0f));
    EXPECT_EQ(left.getBounds(), right.getBounds());
    // Right: tip at (15, 12), base along x 5. Left: tip at (5, 12), base along x 15.
    EXPECT_TRUE(right.contains(14.0f, 12.0f));
    EXPECT_TRUE(right.contains(6.0f, 5.5f));
    EXPECT_FALSE(right.contains(14.0f, 6.0f));
    EXPECT_TRUE(left.contains(6.0f, 12.0f));
    EXPECT_TRUE(left.contains(14.0f, 5.5f));
    EXPECT_FALSE(left.contains(6.0f, 6.0f));
    // Any direction but 0 points left.
    EXPECT_EQ(ZarnArrowButton::arrowPath(20.0f, 24.0f, 7).getBounds(), left.getBounds());
    EXPECT_TRUE(ZarnArrowButton::arrowPath(20.0f, 24.0f, 7).contains(6.0f, 12.0f));
}
