/*
 * Tests the modulation slider used for the pitch and modulation wheels. It paints a wheel sized
 * like the strip into an image and reads one pixel column to check where the accent-coloured
 * handle sits and how tall it is. It also checks how the body is drawn with MPE mode off and on,
 * and how mouse drags move the value. Drags call the mouse handlers directly, pressing at the
 * wheel's vertical centre, and each drag is paired with a release. The last test builds the whole
 * strip through the keyboard fixture, so the wheels drive the real pitch and modulation wheel
 * parameters and report to the parameter display.
 */
#include "keyboard_test_support.h"

#include "editor/ZarnDisplayParemterChangedCallback.h"
#include "editor/ZarnModulationSlider.h"
#include "look/ZarnShowOnDisplayCallback.h"
#include "processor/api/ZarnConstants.h"
#include "support/ImageHarness.h"

using KeyboardTest::describe;
using KeyboardTest::mouseAt;
using KeyboardTest::near;

namespace
{
// Remembers which controls asked to be shown.
struct DisplayRequests : ZarnShowOnDisplayCallback
{
    std::vector<juce::Slider*> shown;
    // Keeps every request in order, duplicates included, so a test can require exactly one request
    // per gesture.
    void showSliderValue(juce::Slider* slider) override { shown.push_back(slider); }
};

// Remembers what the parameter display was asked to show.
struct DisplayLog : ZarnDisplayParemterChangedCallback
{
    juce::StringArray shownIds;
    void showParameterValue(juce::String, juce::String) override {}
    // Only this overload records anything, so shownIds holds just the ids reported with a numeric
    // value.
    void showParameterValue(juce::String parameterId, float) override { shownIds.add(parameterId); }
    void showParameterValueIfActive(juce::String, float) override {}
};

// A wheel as the strip sizes it.
void sizeLikeTheStrip(ZarnModulationSlider& wheel)
{
    // Height 156 is what the handle formula in the first test assumes, and x 18 is the middle of
    // the 37-pixel width, the column every pixel check reads.
    wheel.setBounds(10, 2, 37, 156);
}

// Rows of column x whose pixel is (nearly) `colour`.
std::vector<int> rowsOf(const juce::Image& image, int x, juce::Colour colour)
{
    // Rows are collected top to bottom, so front() is the handle's top edge and back() its bottom
    // edge.
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (near(ImageHarness::pixelAt(image, x, y), colour, 3))
            rows.push_back(y);
    return rows;
}

void drag(ZarnModulationSlider& wheel, float dy)
{
    // Row 78 is half of the 156-pixel height, so every drag starts from the centre, and a negative
    // dy moves upwards.
    const juce::Point<float> press{18.0f, 78.0f};
    wheel.mouseDown(mouseAt(wheel, press));
    wheel.mouseDrag(mouseAt(wheel, press.translated(0.0f, dy), press));
}

void release(ZarnModulationSlider& wheel, float dy)
{
    const juce::Point<float> press{18.0f, 78.0f};
    // The release happens at the drag's end point, so mouse-up adds no movement of its own;
    // whatever changes on release comes from the wheel itself.
    wheel.mouseUp(mouseAt(wheel, press.translated(0.0f, dy), press));
}

using WheelStripTest = KeyboardTest::StripFixture;
} // namespace

TEST(Wheels, HandleRowsFollowTheValueWithTheirHeight)
{
    // Height 156: the handle is 18 - 16 |v - 0.5| high and its top at (150 - height)(1 - v) + 3.
    struct Case
    {
        double value;
        int top, height;
    };
    // Example for 0.75: the height is 18 - 16 * 0.25 = 14 and the top is (150 - 14) * 0.25 + 3 =
    // 37.
    const Case cases[] = {{0.0, 143, 10}, {0.5, 69, 18}, {1.0, 3, 10}, {0.75, 37, 14}};
    for (const auto& c : cases)
    {
        ZarnModulationSlider wheel;
        sizeLikeTheStrip(wheel);
        wheel.setValue(c.value, juce::dontSendNotification);
        const auto image = ImageHarness::paintComponent(wheel);
        const auto rows = rowsOf(image, 18, wheel.accentColour);
        ASSERT_FALSE(rows.empty()) << "value " << c.value;
        EXPECT_EQ(rows.front(), c.top) << "value " << c.value;
        EXPECT_EQ((int)rows.size(), c.height) << "value " << c.value;
        // Together with the row count, this requires the matching rows to be contiguous, so a
        // handle split in two fails even with the right total.
        EXPECT_EQ(rows.back() - rows.front() + 1, c.height) << "value " << c.value << ": one block";
    }
}

TEST(Wheels, BodyColoursWithMpeOffAndOn)
{
    ZarnModulationSlider wheel;
    sizeLikeTheStrip(wheel);
    // At value 0 the handle covers rows 143 to 152, so row 40 reads the body and row 147 reads the
    // inside of the handle.
    wheel.setValue(0.0, juce::dontSendNotification);

    auto image = ImageHarness::paintComponent(wheel);
    EXPECT_TRUE(near(ImageHarness::pixelAt(image, 18, 40), juce::Colour(0xff353536)))
        << "accent 80 % towards the background: " << describe(ImageHarness::pixelAt(image, 18, 40));
    EXPECT_TRUE(near(ImageHarness::pixelAt(image, 18, 147), wheel.accentColour)) << "a filled handle";

    // mpeMode is read while painting, so a repaint is enough to show the change.
    wheel.mpeMode = true;
    image = ImageHarness::paintComponent(wheel);
    EXPECT_TRUE(near(ImageHarness::pixelAt(image, 18, 40), juce::Colour(0xff18181a)))
        << "background darkened by 0.1 and 0.02: " << describe(ImageHarness::pixelAt(image, 18, 40));
    EXPECT_TRUE(near(ImageHarness::pixelAt(image, 18, 147), juce::Colour(0xff18181a)))
        << "the handle is only outlined: " << describe(ImageHarness::pixelAt(image, 18, 147));
    // Column 1 lies at the body's left edge, where the MPE outline is drawn; only the red channel
    // is checked, with a lower bound rather than an exact colour.
    const auto edge = ImageHarness::pixelAt(image, 1, 80);
    EXPECT_GT(edge.getRed(), 0x30) << "the body's outline in the accent colour: " << describe(edge);

    // A theme's colours show at once.
    wheel.mpeMode = false;
    // The accent colour is also read at paint time, so setting the field and repainting shows the
    // new theme colour.
    wheel.accentColour = juce::Colour(0xffe87517);
    image = ImageHarness::paintComponent(wheel);
    EXPECT_TRUE(near(ImageHarness::pixelAt(image, 18, 147), juce::Colour(0xffe87517)));
}

TEST(Wheels, ADisabledWheelDoesNotMoveButStillReportsToTheDisplay)
{
    juce::Component parent;
    parent.setSize(100, 200);
    ZarnModulationSlider wheel;
    sizeLikeTheStrip(wheel);
    parent.addAndMakeVisible(wheel);
    DisplayRequests display;
    wheel.setOnDisplay(&display);
    wheel.setValue(0.5, juce::dontSendNotification);

    struct Case
    {
        const char* name;
        bool wheelEnabled, parentEnabled;
        bool moves;
    };
    const Case cases[] = {{"enabled", true, true, true},
                          {"wheel disabled", false, true, false},
                          {"parent disabled", true, false, false}};
    for (const auto& c : cases)
    {
        // The value is reset for each case because the enabled case raises it, and the later cases
        // compare against 0.5.
        wheel.setValue(0.5, juce::dontSendNotification);
        wheel.setEnabled(c.wheelEnabled);
        // JUCE counts a disabled parent as disabling its children, so this case blocks the drag
        // just as disabling the wheel does.
        parent.setEnabled(c.parentEnabled);
        display.shown.clear();
        drag(wheel, -40.0f);
        EXPECT_EQ(wheel.getValue() > 0.5, c.moves) << c.name << ": value " << wheel.getValue();
        // In all three cases the press and drag report the wheel to the display exactly once, even
        // when the value cannot change.
        EXPECT_EQ(display.shown, std::vector<juce::Slider*>{&wheel}) << c.name;
        release(wheel, -40.0f);
    }

    // Pointing at the wheel reports it as well.
    display.shown.clear();
    wheel.mouseEnter(mouseAt(wheel, {5.0f, 5.0f}));
    EXPECT_EQ(display.shown, std::vector<juce::Slider*>{&wheel});
}

TEST(Wheels, DragCoversTheRangeOverTheWheelsHeight)
{
    ZarnModulationSlider wheel;
    sizeLikeTheStrip(wheel);
    wheel.setValue(0.0, juce::dontSendNotification);
    // Starting from 0, a drag of 78 pixels up (half the height) should reach about 0.5.
    drag(wheel, -78.0f);
    EXPECT_NEAR(wheel.getValue(), 0.5, 0.02) << "half the height, half the range";
    release(wheel, -78.0f);
}

TEST_F(WheelStripTest, PitchWheelSpringsBackAndTheModulationWheelStays)
{
    DisplayLog display;
    auto strip = makeStrip(true, &display);
    // Both wheel parameters live on the no-host tree, the last two rows of the engine's parameter
    // table.
    auto* pitch = core->getParams().noHostTree->getParameter(paramPitchWheel);
    auto* modulation = core->getParams().noHostTree->getParameter(paramModulationWheel);
    ASSERT_NE(pitch, nullptr);
    ASSERT_NE(modulation, nullptr);
    EXPECT_FLOAT_EQ(pitch->getValue(), 0.5f);

    drag(strip->pitchWheel, -50.0f);
    EXPECT_GT(pitch->getValue(), 0.6f) << "the drag reaches the parameter";
    EXPECT_EQ(display.shownIds, juce::StringArray(paramPitchWheel))
        << "the display follows the dragged wheel";
    release(strip->pitchWheel, -50.0f);
    // On release the pitch wheel returns to its centre, both as the slider value and as the
    // parameter.
    EXPECT_DOUBLE_EQ(strip->pitchWheel.getValue(), 0.5);
    EXPECT_FLOAT_EQ(pitch->getValue(), 0.5f);

    display.shownIds.clear();
    drag(strip->modulationWheel, -50.0f);
    release(strip->modulationWheel, -50.0f);
    EXPECT_GT(strip->modulationWheel.getValue(), 0.2);
    // The modulation wheel keeps its position after release, and the parameter holds the same
    // value.
    EXPECT_FLOAT_EQ(modulation->getValue(), (float)strip->modulationWheel.getValue());
    EXPECT_TRUE(display.shownIds.contains(paramModulationWheel));

    // MIDI moving the parameter moves the wheel (on the message thread, through the attachment).
    modulation->setValueNotifyingHost(0.25f);
    // The attachment forwards parameter changes on the message thread, so the dispatch loop runs
    // for 50 ms before the slider is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_NEAR(strip->modulationWheel.getValue(), 0.25, 1e-6);
}
