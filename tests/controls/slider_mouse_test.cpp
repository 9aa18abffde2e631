/*
 * Tests the mouse handling of the plugin's sliders. An ImageSlider fader decides on its first drag
 * whether the press is a fine horizontal adjustment or an ordinary vertical drag, and keeps that
 * choice until release. Three control types return to their default on a double click, the knob's
 * vertical drag covers its configured distance, and each control reports itself to a display
 * callback on mouse enter. The fixture gives every drag as an offset from one fixed press point,
 * and each drag event carries that press as its mouse-down position.
 */
#include "ControlsTestSupport.h"
#include "look/FilmStripKnob.h"
#include "look/FilmStripKnobHorizontal.h"
#include "look/ImageSlider.h"
#include "look/ZarnShowOnDisplayCallback.h"

using ControlsTest::mouseAt;

namespace
{
// A continuous fader set up as the editor sets its faders up (range 0..1, 90 pixels for the full
// range, no jump to the click position), pressed at (20, 60) with a given value.
struct FaderFixture : ::testing::Test
{
    ImageSlider fader;
    const juce::Point<float> press{20.0f, 60.0f};

    void SetUp() override
    {
        fader.setSliderStyle(juce::Slider::LinearVertical);
        fader.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        fader.setRange(0.0, 1.0);
        // 90 pixels of vertical drag span the whole 0..1 range, so each pixel of ordinary drag
        // moves the value by 1/90.
        fader.setMouseDragSensitivity(90);
        // With snapping off the press leaves the value alone, so pressAt can fix the starting
        // value before the press.
        fader.setSliderSnapsToMousePosition(false);
        fader.travel = 77;
        fader.setBounds(0, 0, 40, 127);
    }

    void pressAt(double value)
    {
        fader.setValue(value, juce::dontSendNotification);
        // The value is set before mouseDown so that the press records it as downValue, which the
        // first test checks.
        fader.mouseDown(mouseAt(fader, press));
    }

    void dragBy(float dx, float dy,
                juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
    {
        // Offsets are measured from the press, not from the previous drag, so successive calls
        // give absolute positions.
        fader.mouseDrag(mouseAt(fader, press + juce::Point<float>(dx, dy), press, mods));
    }
};
} // namespace

TEST_F(FaderFixture, HorizontalStartSelectsFineModeForTheRestOfThePress)
{
    pressAt(0.4567);
    EXPECT_EQ(fader.dragMode, ImageSlider::undecided);
    EXPECT_FLOAT_EQ(fader.downValue, 0.4567f);

    // An 11-pixel sideways move with no vertical offset is what selects fine mode here.
    dragBy(11.0f, 0.0f);
    EXPECT_EQ(fader.dragMode, ImageSlider::fine);
    EXPECT_NEAR(fader.getValue(), 0.471, 1e-6); // rounded to 0.46, plus 11 x 0.001

    // The offset is 12 from the press, so the result is 0.46 + 12 x 0.001, not an addition to the
    // previous drag.
    dragBy(12.0f, 0.0f);
    EXPECT_NEAR(fader.getValue(), 0.472, 1e-6);

    // Vertical movement no longer reaches the framework's drag.
    dragBy(12.0f, -40.0f);
    // The horizontal offset is still 12, so neither the upward nor the downward vertical move
    // changes the value.
    dragBy(12.0f, 40.0f);
    EXPECT_NEAR(fader.getValue(), 0.472, 1e-6);

    // Only the horizontal offset counts in fine mode: 0.46 - 3 x 0.001 = 0.457, whatever the 25
    // pixels of vertical offset.
    dragBy(-3.0f, 25.0f);
    EXPECT_NEAR(fader.getValue(), 0.457, 1e-6);
}

TEST_F(FaderFixture, NextPressStartsUndecidedAgain)
{
    pressAt(0.5);
    dragBy(15.0f, 0.0f);
    ASSERT_EQ(fader.dragMode, ImageSlider::fine);
    // Releasing ends the press; the mode is decided afresh only after a new mouseDown.
    fader.mouseUp(mouseAt(fader, press + juce::Point<float>(15.0f, 0.0f), press));

    pressAt(0.5);
    EXPECT_EQ(fader.dragMode, ImageSlider::undecided);
    // Moving 45 pixels up gives 0.5 + 45 / 90 = 1.0.
    dragBy(0.0f, -45.0f);
    EXPECT_EQ(fader.dragMode, ImageSlider::normal);
    EXPECT_NEAR(fader.getValue(), 1.0, 1e-6);
}

TEST_F(FaderFixture, VerticalDragCoversTheRangeInNinetyPixels)
{
    pressAt(0.2);
    // 9 / 90 = 0.1, so the value reaches 0.3 while the mode is still undecided.
    dragBy(0.0f, -9.0f); // inside the 10-pixel zone the ordinary drag already acts
    EXPECT_EQ(fader.dragMode, ImageSlider::undecided);
    EXPECT_NEAR(fader.getValue(), 0.3, 1e-6);

    // Once the drag leaves the zone the mode becomes normal, and the value is 0.2 + 45 / 90 = 0.7.
    dragBy(0.0f, -45.0f);
    EXPECT_EQ(fader.dragMode, ImageSlider::normal);
    EXPECT_NEAR(fader.getValue(), 0.7, 1e-6);

    // 0.2 - 30 / 90 is about -0.133, below the range.
    dragBy(0.0f, 30.0f);
    EXPECT_NEAR(fader.getValue(), 0.0, 1e-6); // clamped at the minimum
}

TEST_F(FaderFixture, SmallVerticalOffsetBeforeASidewaysMoveKeepsNormalDrag)
{
    pressAt(0.5);
    // A 3-pixel vertical offset stays inside the zone and leaves the mode undecided.
    dragBy(0.0f, 3.0f);
    EXPECT_EQ(fader.dragMode, ImageSlider::undecided);
    // A sideways move that comes after a vertical offset selects normal mode, not fine, and only
    // the 3 pixels down count.
    dragBy(20.0f, 3.0f);
    EXPECT_EQ(fader.dragMode, ImageSlider::normal);
    EXPECT_NEAR(fader.getValue(), 0.5 - 3.0 / 90.0, 1e-6);

    // Normal mode stays for the press, even for a later strictly horizontal move.
    dragBy(30.0f, 0.0f);
    // The offset (30, 0) has no vertical part, so in normal mode the value goes back to the
    // starting 0.5.
    EXPECT_EQ(fader.dragMode, ImageSlider::normal);
    EXPECT_NEAR(fader.getValue(), 0.5, 1e-6);
}

TEST_F(FaderFixture, FineDragStopsAtTheRangeEnds)
{
    pressAt(0.995);
    dragBy(11.0f, 0.0f);
    dragBy(40.0f, 0.0f);
    // Fine drag past the top gives exactly the maximum, not a value beyond it.
    EXPECT_DOUBLE_EQ(fader.getValue(), 1.0);

    // Release before the second press, so that it starts undecided.
    fader.mouseUp(mouseAt(fader, press));
    pressAt(0.004);
    dragBy(-11.0f, 0.0f);
    EXPECT_DOUBLE_EQ(fader.getValue(), 0.0);
}

TEST_F(FaderFixture, FineDragOnATwelveStepFaderMovesByOneTwelveThousandthPerPixel)
{
    // With a 12-step grid the fine step per pixel is 1/12000 rather than 0.001.
    fader.snapSteps = 12;
    pressAt(0.5);
    dragBy(11.0f, 0.0f);
    EXPECT_NEAR(fader.getValue(), 0.5 + 11.0 / 12000.0, 1e-7);
    dragBy(12.0f, 0.0f);
    EXPECT_NEAR(fader.getValue(), 0.5 + 12.0 / 12000.0, 1e-7);
}

TEST_F(FaderFixture, ShiftDragSnapsToTheGridOnlyWithShiftAndAGrid)
{
    struct Case
    {
        const char* name;
        int snapSteps;
        bool shift;
        bool expectOnGrid;
    };
    // Only the combination of shift and a non-zero grid snaps.
    const Case cases[] = {{"grid 12 with shift", 12, true, true},
                          {"grid 12 without shift", 12, false, false},
                          {"no grid with shift", 0, true, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fader.snapSteps = c.snapSteps;
        pressAt(0.3);
        // 0.3 + 14 / 90 = 0.4556: between the grid lines 5/12 and 6/12.
        dragBy(0.0f, -14.0f,
               c.shift ? ControlsTest::shiftDrag()
                       : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
        // Without snapping, 0.4556 x 12 = 5.467 lies 0.467 from the nearest integer, well over the
        // 0.1 bound.
        const double scaled = fader.getValue() * 12.0;
        if (c.expectOnGrid)
            EXPECT_NEAR(fader.getValue(), 5.0 / 12.0, 1e-9);
        else
            EXPECT_GT(std::abs(scaled - std::round(scaled)), 0.1) << fader.getValue();
        // snapSteps is reassigned and the press is released on each pass, so the cases don't
        // affect one another.
        fader.mouseUp(mouseAt(fader, press));
    }
}

TEST(SliderMouse, DoubleClickReturnsToTheDefaultValue)
{
    FilmStripKnob knob;
    knob.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    ImageSlider fader;
    fader.setSliderStyle(juce::Slider::LinearVertical);
    FilmStripKnobHorizontal selector;
    selector.setSliderStyle(juce::Slider::LinearHorizontal);

    for (juce::Slider* slider : std::initializer_list<juce::Slider*>{&knob, &fader, &selector})
    {
        slider->setRange(0.0, 1.0);
        slider->setDoubleClickReturnValue(true, 0.25);
        slider->setValue(0.9, juce::dontSendNotification);
        // A click count of 2 at (5, 5) makes each of the three control types jump from 0.9 to the
        // 0.25 return value.
        slider->mouseDoubleClick(mouseAt(*slider, {5.0f, 5.0f}, {5.0f, 5.0f}, {}, 2));
        EXPECT_DOUBLE_EQ(slider->getValue(), 0.25);
    }
}

TEST(SliderMouse, KnobDragsVerticallyOverTheConfiguredDistance)
{
    FilmStripKnob knob;
    knob.stepCount = 4;
    knob.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    knob.setRange(0.0, 1.0);
    knob.setMouseDragSensitivity(100);
    knob.setBounds(0, 0, 44, 44);
    knob.setValue(0.0, juce::dontSendNotification);

    const juce::Point<float> press{22.0f, 22.0f};
    knob.mouseDown(mouseAt(knob, press));
    // With a sensitivity of 100, a 50-pixel upward drag from 0 gives 0.5.
    knob.mouseDrag(mouseAt(knob, press + juce::Point<float>(0.0f, -50.0f), press));
    EXPECT_NEAR(knob.getValue(), 0.5, 1e-6);
}

namespace
{
// Records, in order, every slider passed to showSliderValue.
struct RecordingCallback : ZarnShowOnDisplayCallback
{
    std::vector<juce::Slider*> shown;
    void showSliderValue(juce::Slider* slider) override { shown.push_back(slider); }
};
} // namespace

TEST(DisplayProtocol, EnteringAControlReportsItOnlyWhileACallbackIsSet)
{
    FilmStripKnob knob;
    FilmStripKnobHorizontal selector;
    ImageSlider fader;

    struct Case
    {
        const char* name;
        juce::Slider* slider;
        ZarnSetOnDisplay* display;
    };
    // Each control serves as both the slider and its ZarnSetOnDisplay, so the same object is
    // reached through two base pointers.
    const Case cases[] = {
        {"knob", &knob, &knob}, {"switch", &selector, &selector}, {"fader", &fader, &fader}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingCallback first, second;

        c.slider->mouseEnter(mouseAt(*c.slider, {1.0f, 1.0f})); // no callback: nothing happens

        c.display->setOnDisplay(&first);
        c.slider->mouseEnter(mouseAt(*c.slider, {1.0f, 1.0f}));
        c.slider->mouseMove(mouseAt(*c.slider, {2.0f, 2.0f}));
        // Move and exit report nothing, so only the single enter appears.
        c.slider->mouseExit(mouseAt(*c.slider, {2.0f, 2.0f}));
        ASSERT_EQ(first.shown.size(), 1u);
        EXPECT_EQ(first.shown[0], c.slider);

        c.display->setOnDisplay(&second); // replaces the earlier one
        c.slider->mouseEnter(mouseAt(*c.slider, {1.0f, 1.0f}));
        // After the replacement, enter reaches only the second callback.
        EXPECT_EQ(first.shown.size(), 1u);
        EXPECT_EQ(second.shown.size(), 1u);

        c.display->setOnDisplay(nullptr);
        c.slider->mouseEnter(mouseAt(*c.slider, {1.0f, 1.0f}));
        // Setting nullptr clears the callback, so later entries are not recorded.
        EXPECT_EQ(second.shown.size(), 1u);
    }
}
