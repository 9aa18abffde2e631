/*
 * Tests the display component against a ZarnCore: its timer-driven refresh of the program name,
 * the parameter name and value texts it fetches, which value updates it accepts, its face colour,
 * and the two layouts it picks by height. Text changes are requested first and applied on a timer
 * tick. The show calls set needsUpdate, and tick() runs timerCallback to apply them before a test
 * reads the texts or paints. Painted checks count dark ink pixels in regions instead of matching
 * exact glyph shapes.
 */
#include "editor/ZarnDisplay.h"
#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"
#include "support/ImageHarness.h"

#include "controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour inkColour(0xff121212);

// Pixels dark enough to be text ink (the face is 0xff637f55, the ink 0xff121212).
int inkPixels(const juce::Image& image, juce::Rectangle<int> area)
{
    // Ink is a pixel whose green and red are both below 0x40. The face's red and green are far
    // above that, so plain face pixels never count.
    return ImageHarness::countPixels(
        image, [](juce::Colour c) { return c.getGreen() < 0x40 && c.getRed() < 0x40; }, area);
}

class DisplayTest : public ::testing::Test
{
protected:
    ZarnCore core;
    // display is declared after core, and members are initialised in declaration order, so the
    // core exists before its address is passed in.
    ZarnDisplay display{&core};

    // Calling the timer's work directly applies pending changes without a running message loop.
    void tick() { display.timerCallback(); }
};
} // namespace

TEST_F(DisplayTest, StartsEmptyAndShowsTheProgramNameAfterOneTick)
{
    EXPECT_TRUE(display.shownProgramName.isEmpty());
    EXPECT_TRUE(display.isOpaque());
    // Both flags start true, so the checks prove the call writes false to each.
    bool clicks = true, childClicks = true;
    display.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks);
    EXPECT_FALSE(childClicks);
    EXPECT_TRUE(display.isTimerRunning());
    EXPECT_EQ(display.getTimerInterval(), 100);

    // The new name must appear only after a tick; until then shownProgramName keeps its earlier
    // value.
    core.setProgramNameInternal("Acid Drive");
    tick();
    EXPECT_EQ(display.shownProgramName, "Acid Drive");
    core.setProgramNameInternal("Warm Pad");
    tick();
    EXPECT_EQ(display.shownProgramName, "Warm Pad");
}

TEST_F(DisplayTest, FetchesNameAndValueTextOfTheParameterOnShow)
{
    struct Case
    {
        const juce::String& id;
        float value;
        const char* name;
        const char* text;
    };
    // Each name gets a colon appended, and the value text comes from the parameter for the given
    // normalised value. For example, cutoff at 0.5 shows 5.00 and fine tune at 0 shows -1.00.
    const Case cases[] = {
        {paramFilterCutoff, 0.5f, "Filter Cutoff:", "5.00"},
        {paramVolume, 1.0f, "Volume:", "10.00"},
        {paramMasterFineTune, 0.0f, "Master Fine Tune:", "-1.00"},
        {paramControlBenderDco, 0.5f, "Bender Dco:", "6.00"},
        {paramPitchWheel, 1.0f, "pitch wheel:", "1.00"}, // a parameter of the second tree
    };
    for (const auto& c : cases)
    {
        display.showParameterValue(c.id, c.value);
        // The show call raises needsUpdate and the tick that applies it clears it.
        EXPECT_TRUE(display.needsUpdate) << c.id;
        tick();
        EXPECT_FALSE(display.needsUpdate) << c.id;
        EXPECT_EQ(display.parameterNameText, c.name) << c.id;
        EXPECT_EQ(display.valueText, c.text) << c.id;
    }
}

TEST_F(DisplayTest, ValueUpdatesReachTheDisplayOnlyForTheParameterOnShow)
{
    display.showParameterValue(paramFilterCutoff, 0.2f);
    tick();
    ASSERT_EQ(display.valueText, "2.00");

    // An update for a parameter other than the one on show is ignored: nothing is flagged and both
    // texts stay.
    display.showParameterValueIfActive(paramFilterResonance, 0.9f);
    EXPECT_FALSE(display.needsUpdate);
    tick();
    EXPECT_EQ(display.valueText, "2.00");
    EXPECT_EQ(display.parameterNameText, "Filter Cutoff:");

    display.showParameterValueIfActive(paramFilterCutoff, 0.7f);
    EXPECT_TRUE(display.needsUpdate);
    tick();
    EXPECT_EQ(display.valueText, "7.00");
}

TEST_F(DisplayTest, UnknownIdKeepsTheEarlierTexts)
{
    display.showParameterValue(paramVolume, 0.5f);
    tick();
    // An id found in neither parameter tree leaves both texts as they were and no update pending.
    display.showParameterValue("nosuchparameter", 0.9f);
    tick();
    EXPECT_EQ(display.parameterNameText, "Volume:");
    EXPECT_EQ(display.valueText, "5.00");
    EXPECT_FALSE(display.needsUpdate);
}

TEST_F(DisplayTest, ReadyTextPairIsShownAsGivenAndEndsTheParameterOnShow)
{
    display.showParameterValue(paramVolume, 0.5f);
    tick();
    // With the string-pair overload, a colon is appended to the name, the value is shown as given,
    // and the shown id is cleared, so the later Volume update is ignored.
    display.showParameterValue(juce::String("Tempo"), juce::String("120 BPM"));
    EXPECT_TRUE(display.shownParameterId.isEmpty());
    tick();
    EXPECT_EQ(display.parameterNameText, "Tempo:");
    EXPECT_EQ(display.valueText, "120 BPM");
    display.showParameterValueIfActive(paramVolume, 1.0f);
    EXPECT_FALSE(display.needsUpdate);
}

TEST_F(DisplayTest, FaceIsTheDimmedDarkenedGreen)
{
    EXPECT_EQ(ZarnDisplay::faceColour(), juce::Colour(0xff637f55));

    // Large enough that its middle lies beyond the inner shadow's reach and below every text.
    display.setSize(400, 300);
    tick();
    const auto image = ImageHarness::paintComponent(display);
    // (An odd pixel: the faint grid over the face rounds the even rows and columns by a step.)
    EXPECT_EQ(ImageHarness::pixelAt(image, 201, 151), juce::Colour(0xff637f55));
    EXPECT_TRUE(ControlsTest::near(ImageHarness::pixelAt(image, 200, 150), juce::Colour(0xff637f55), 3));
    // The inner shadow darkens the rim.
    const auto rim = ImageHarness::pixelAt(image, 0, 150);
    // The rim's green is below the face's 0x7f, which shows the shadow has darkened it.
    EXPECT_LT(rim.getGreen(), 0x7f);
    EXPECT_EQ(ImageHarness::pixelAt(image, 0, 0).getAlpha(), 0xff) << "opaque to the corners";
    EXPECT_EQ(rim.getAlpha(), 0xff);
}

TEST_F(DisplayTest, LargeLayoutPutsProgramNameAboveParameterAboveValue)
{
    core.setProgramNameInternal("Acid Drive");
    // At 80 pixels high the display is above the switch at 51, so it uses the large layout.
    display.setSize(192, 80);
    tick();
    auto image = ImageHarness::paintComponent(display);
    EXPECT_GT(inkPixels(image, {10, 5, 170, 22}), 20) << "program name on the first line";
    EXPECT_EQ(inkPixels(image, {10, 32, 170, 46}), 0) << "nothing below it yet";

    display.showParameterValue(paramFilterCutoff, 0.5f);
    tick();
    image = ImageHarness::paintComponent(display);
    EXPECT_GT(inkPixels(image, {10, 5, 170, 22}), 20) << "program name stays";
    EXPECT_GT(inkPixels(image, {10, 32, 100, 14}), 20) << "parameter name on the second line";
    // The right-hand region must hold ink and the left-hand one at the same height none, which
    // shows the value is right-aligned.
    EXPECT_GT(inkPixels(image, {130, 50, 52, 25}), 20) << "value right-aligned at the bottom";
    EXPECT_EQ(inkPixels(image, {10, 50, 60, 25}), 0) << "value is not on the left";
}

TEST_F(DisplayTest, SmallLayoutShowsProgramNameOnlyUntilAParameterWasShown)
{
    core.setProgramNameInternal("Acid Drive");
    // At 46 pixels high the display uses the small layout: a left part for a name and a right part
    // for the value.
    display.setSize(192, 46);
    tick();
    auto image = ImageHarness::paintComponent(display);
    const juce::Rectangle<int> left(10, 0, 115, 46), right(126, 0, 53, 46);
    EXPECT_GT(inkPixels(image, left), 20);
    EXPECT_EQ(inkPixels(image, right), 0);

    display.showParameterValue(paramVolume, 1.0f);
    tick();
    image = ImageHarness::paintComponent(display);
    EXPECT_GT(inkPixels(image, left), 20);
    EXPECT_GT(inkPixels(image, right), 20);

    // Once a parameter was shown, the left side names it instead of the program.
    const auto withParameter = ImageHarness::paintComponent(display);
    // The program name changes and a tick follows, yet the picture must stay identical while a
    // parameter is on show.
    core.setProgramNameInternal("Something Else Entirely");
    tick();
    EXPECT_EQ(
        ImageHarness::compare(ImageHarness::paintComponent(display), withParameter, 0).pixelsOverTolerance,
        0);
}

TEST_F(DisplayTest, LayoutSwitchesAtHeight51)
{
    core.setProgramNameInternal("Acid Drive");
    tick();
    // Heights 50 and 51 lie on either side of the switch.
    for (int height : {50, 51})
    {
        display.setSize(192, height);
        const auto image = ImageHarness::paintComponent(display);
        // The large layout draws the name from y 5 at 24 points; the small one centres it.
        const int inkAtTop = inkPixels(image, {10, 0, 170, 16});
        // Only the large layout puts ink in the top 16 rows; the small one centres the name lower
        // down.
        if (height >= ZarnDisplay::largeLayoutMinimumHeight)
            EXPECT_GT(inkAtTop, 0) << height;
        else
            EXPECT_EQ(inkAtTop, 0) << height;
    }
}
