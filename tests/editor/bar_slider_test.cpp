/*
 * Tests the boxed bar slider on its own: the static fill-width arithmetic, its default state, the
 * pixels it paints, its report to a display callback when the pointer enters, and how drags change
 * its value. The paint, enter and drag tests first configure the bar through setUpLikeThePanel, so
 * each runs with the same range, step, drag sensitivity and size. ShowRecorder implements the
 * display callback by keeping every slider handed to it, so a test can count the reports and check
 * which bar sent them.
 */
#include "editor/BoxedSimpleSlider.h"
#include "look/ZarnShowOnDisplayCallback.h"
#include "support/ImageHarness.h"

#include "controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct ShowRecorder : ZarnShowOnDisplayCallback
{
    std::vector<juce::Slider*> shown;
    void showSliderValue(juce::Slider* s) override { shown.push_back(s); }
};

// The panel's set-up of its two bars.
void setUpLikeThePanel(BoxedSimpleSlider& bar, int width, double value)
{
    bar.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    bar.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    // A range of 0..1 in steps of 0.01 puts drag results on hundredths, which is why the drag test
    // compares within 0.011, a little over one step.
    bar.setRange(0.0, 1.0, 0.01);
    // With a sensitivity of 100, a 100-pixel drag covers the whole range, so the drag test expects
    // 50 pixels to give 0.5 and 30 pixels to give 0.3.
    bar.setMouseDragSensitivity(100);
    // Without snapping, pressing at x 10 leaves the value where it was, and only the distance
    // dragged moves it.
    bar.setSliderSnapsToMousePosition(false);
    bar.fillColour = juce::Colour(0xff787878);
    bar.setSize(width, 28);
    bar.setValue(value, juce::dontSendNotification);
}
} // namespace

TEST(BarSlider, FillWidthFollowsTheValueAcrossTheRange)
{
    struct Case
    {
        double value, minimum, maximum;
        int width, expected;
    };
    // The width is the value's share of the range times the pixel width, truncated. For example,
    // 0.999 over 100 gives 99.9, which is cut to 99, and 3 in 2..4 is half the range, so 50 of
    // 100. A range whose minimum equals its maximum must fill 0 rather than divide by zero.
    const Case cases[] = {
        {0.0, 0.0, 1.0, 100, 0},   {1.0, 0.0, 1.0, 100, 100},  {0.5, 0.0, 1.0, 120, 60},
        {0.33, 0.0, 1.0, 100, 33}, {0.999, 0.0, 1.0, 100, 99}, // truncated, not rounded
        {3.0, 2.0, 4.0, 100, 50},  {0.5, 1.0, 1.0, 100, 0},    // empty range fills nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoxedSimpleSlider::fillWidth(c.value, c.minimum, c.maximum, c.width), c.expected)
            << c.value << " in " << c.minimum << ".." << c.maximum << " over " << c.width;
}

TEST(BarSlider, StartsTransparentWithoutCallback)
{
    BoxedSimpleSlider bar;
    // A default bar has a fully transparent fill colour, so its fill shows nothing until a colour
    // is set, as setUpLikeThePanel does.
    EXPECT_EQ(bar.fillColour, juce::Colour(0x00000000));
    EXPECT_EQ(bar.displayCallback, nullptr);
    EXPECT_TRUE(bar.getName().isEmpty());
}

TEST(BarSlider, PaintsFaintFillUpToTheValueInsideAStrongerBox)
{
    const juce::Colour c(0xff787878);
    // The fill and the outline are one colour at two alphas, with the outline stronger, so the
    // checks below tell them apart by blend and alpha.
    const juce::Colour fill = c.withAlpha((juce::uint8)0x4c), box = c.withAlpha((juce::uint8)0x80);
    struct Case
    {
        double value;
        int filledUpTo;
    };
    for (const auto& testCase : {Case{0.0, 0}, Case{0.5, 50}, Case{1.0, 100}})
    {
        BoxedSimpleSlider bar;
        setUpLikeThePanel(bar, 100, testCase.value);
        const auto image = ImageHarness::paintComponent(bar);
        const auto what = juce::String("value ") + juce::String(testCase.value);
        // The box: every edge pixel in the outline colour, also where the fill lies under it.
        const auto expectedEdge = 50 < testCase.filledUpTo ? fill.overlaidWith(box) : box;
        EXPECT_TRUE(ControlsTest::near(ImageHarness::pixelAt(image, 50, 0), expectedEdge, 2)) << what;
        EXPECT_GT(ImageHarness::pixelAt(image, 99, 14).getAlpha(), 0) << what << ": right edge of the box";
        // Inside: filled up to the value, clear after it.
        for (int x = 1; x < 99; ++x)
        {
            const auto pixel = ImageHarness::pixelAt(image, x, 14);
            // Inside the box at row 14, x below filledUpTo must carry the fill. At value 0.5 that
            // is x 1..49, and x 50..98 must stay fully clear.
            if (x < testCase.filledUpTo)
                EXPECT_TRUE(ControlsTest::near(pixel, fill, 2)) << what << " x " << x;
            else
                EXPECT_EQ(pixel.getAlpha(), 0) << what << " x " << x;
        }
    }
}

TEST(BarSlider, ReportsItselfWhenThePointerEnters)
{
    BoxedSimpleSlider bar;
    setUpLikeThePanel(bar, 100, 0.3);
    // Entering with no callback set must do nothing and must not fail.
    bar.mouseEnter(ControlsTest::mouseAt(bar, {10.0f, 10.0f})); // no callback yet: nothing happens

    ShowRecorder recorder;
    bar.setOnDisplay(&recorder);
    bar.mouseEnter(ControlsTest::mouseAt(bar, {10.0f, 10.0f}));
    ASSERT_EQ(recorder.shown.size(), 1u);
    EXPECT_EQ(recorder.shown[0], &bar);

    bar.setOnDisplay(nullptr);
    bar.mouseEnter(ControlsTest::mouseAt(bar, {10.0f, 10.0f}));
    EXPECT_EQ(recorder.shown.size(), 1u);
}

TEST(BarSlider, DragChangesTheValueHorizontallyAndVertically)
{
    BoxedSimpleSlider bar;
    setUpLikeThePanel(bar, 100, 0.0);
    bar.mouseDown(ControlsTest::mouseAt(bar, {10.0f, 14.0f}));
    // The move runs from x 10 to x 60 at the same height, 50 pixels to the right.
    bar.mouseDrag(ControlsTest::mouseAt(bar, {60.0f, 14.0f}, {10.0f, 14.0f}));
    bar.mouseUp(ControlsTest::mouseAt(bar, {60.0f, 14.0f}, {10.0f, 14.0f}));
    EXPECT_NEAR(bar.getValue(), 0.5, 0.011) << "50 pixels right of 100 for the whole range";

    bar.mouseDown(ControlsTest::mouseAt(bar, {10.0f, 14.0f}));
    // Going from y 14 to y -16 is 30 pixels upward, which this drag style counts as an increase,
    // so 0.5 plus 0.3 gives 0.8.
    bar.mouseDrag(ControlsTest::mouseAt(bar, {10.0f, -16.0f}, {10.0f, 14.0f}));
    bar.mouseUp(ControlsTest::mouseAt(bar, {10.0f, -16.0f}, {10.0f, 14.0f}));
    EXPECT_NEAR(bar.getValue(), 0.8, 0.011) << "30 pixels up adds 0.3";
}
