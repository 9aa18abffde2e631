/*
 * Checks how the editor sizes itself from stored settings, the keyboard toggle and host resizes.
 * The panel keeps its design size of 1192 wide and 556 high, or 722 high with the keyboard strip,
 * and is drawn through a scale transform that fills the editor. Each test seeds settings with
 * startWith, opens an editor with open(), and runs the 100 ms settle timer by calling
 * timerCallback directly. Only after that call is the scale expected in settings() and in the
 * stored setting.
 */
#include "EditorShellSupport.h"

using EditorShell::EditorTest;

namespace
{
// One opening case: settledScale is always the editor width divided by the 1192 design width.
struct SizeCase
{
    const char* name;
    // With nullptr the test stores nothing at all, so the keyboard flag is also absent and the
    // strip stays hidden.
    const char* storedScale; // nullptr: no setting
    bool keyboardShown;
    int width, height;  // the editor after opening
    float settledScale; // stored 100 ms after opening
};

// Sizes keep the aspect ratio of the chosen layout. Scale 0.75 gives 1192 * 0.75 = 894 by 556 *
// 0.75 = 417. Too small a scale ends at the height 298, so the width is 298 * 1192 / 556 = 639, or
// 298 * 1192 / 722 = 492 with the strip. Too large a scale ends at the width 2000, so the height
// is 2000 * 722 / 1192 = 1211. "abc" ends at the minimum like 0.1, while "nan" and "inf" fall back
// to scale 1.
const SizeCase sizeCases[] = {
    {"no settings", nullptr, false, 1192, 556, 1.0f},
    {"scale 1 with the strip", "1.0", true, 1192, 722, 1.0f},
    {"scale 2 with the strip, width limit", "2.0", true, 2000, 1211, 2000.0f / 1192.0f},
    {"scale 0.1 without the strip, height limit", "0.1", false, 639, 298, 639.0f / 1192.0f},
    {"scale 0.1 with the strip, height limit", "0.1", true, 492, 298, 492.0f / 1192.0f},
    {"scale 0.75", "0.75", false, 894, 417, 0.75f},
    {"not a number", "nan", false, 1192, 556, 1.0f},
    {"infinite", "inf", true, 1192, 722, 1.0f},
    {"text", "abc", false, 639, 298, 639.0f / 1192.0f},
    {"beyond the stored range", "9", false, 2000, 933, 2000.0f / 1192.0f},
};
} // namespace

TEST_F(EditorTest, SizesAndScalesFromTheSettings)
{
    for (const auto& c : sizeCases)
    {
        SCOPED_TRACE(c.name);
        // The keyboard flag is stored only in cases that also store a scale.
        if (c.storedScale != nullptr)
            startWith({{"scale", c.storedScale}, {keyboardVisibleProperty, c.keyboardShown ? "1" : "0"}});
        else
            startWith({});

        auto& e = open();
        EXPECT_EQ(e.getWidth(), c.width);
        EXPECT_EQ(e.getHeight(), c.height);
        // The panel never scales its own size; only its transform changes.
        const int designHeight = c.keyboardShown ? 722 : 556;
        EXPECT_EQ(panel().getWidth(), 1192);
        EXPECT_EQ(panel().getHeight(), designHeight);
        EXPECT_EQ(panel().keyboardVisible, c.keyboardShown);
        EXPECT_EQ(panel().keyboardStrip.isVisible(), c.keyboardShown);

        // Runs the settle step now instead of waiting for it; it must store the scale and stop the
        // timer.
        e.timerCallback(); // the 100 ms settle timer
        EXPECT_FALSE(e.isTimerRunning());
        // Both the in-memory settings and the persisted value must hold the settled scale.
        EXPECT_NEAR(settings().getDoubleValue("scale", -1.0), c.settledScale, 1e-5);
        EXPECT_NEAR(storedSetting("scale").getDoubleValue(), c.settledScale, 1e-5);
        // A pure scale: no shear, and no offset along x.
        const auto transform = panel().getTransform();
        EXPECT_NEAR(transform.mat00, c.settledScale, 1e-5);
        EXPECT_NEAR(transform.mat11, c.settledScale, 1e-5);
        EXPECT_EQ(transform.mat01, 0.0f);
        EXPECT_EQ(transform.mat02, 0.0f);
        // The scaled panel covers the editor exactly (to the pixel the width allows).
        const auto shown = panel().getBoundsInParent();
        EXPECT_EQ(shown.getWidth(), e.getWidth());
        // The height may be off by one pixel because the scaled height is fractional, for example
        // 722 * 2000 / 1192 = 1211.4.
        EXPECT_NEAR(shown.getHeight(), e.getHeight(), 1);
    }
}

// On first start the strip is hidden while the toggle is on, so the caption offers to show the
// strip. The constrainer fixes the 556-high aspect ratio with a minimum width of 298 and a maximum
// height of 2000.
TEST_F(EditorTest, FirstStartShowsTheSmallLayoutWithTheToggleOn)
{
    auto& e = open();
    EXPECT_TRUE(e.keyboardButton.getToggleState());
    EXPECT_EQ(e.keyboardButton.caption, "SHOW KEYB");
    EXPECT_EQ(e.keyboardButton.getParentComponent(), &panel());
    EXPECT_EQ(e.keyboardButton.getBounds(), juce::Rectangle<int>(1068, 526, 100, 24));
    EXPECT_TRUE(e.isResizable());
    ASSERT_NE(e.getConstrainer(), nullptr);
    EXPECT_NEAR(e.getConstrainer()->getFixedAspectRatio(), 1192.0 / 556.0, 1e-9);
    EXPECT_EQ(e.getConstrainer()->getMinimumWidth(), 298);
    EXPECT_EQ(e.getConstrainer()->getMaximumHeight(), 2000);
    EXPECT_TRUE(e.isTimerRunning());
    EXPECT_EQ(e.getTimerInterval(), 100);
}

// Starts with the strip shown; there the toggle is off and the caption reads HIDE KEYB.
TEST_F(EditorTest, KeyboardToggleSwitchesLayoutBothWaysAndStoresTheSetting)
{
    startWith({{keyboardVisibleProperty, "1"}});
    auto& e = open();
    e.timerCallback();
    ASSERT_EQ(e.getHeight(), 722);
    ASSERT_FALSE(e.keyboardButton.getToggleState());
    ASSERT_EQ(e.keyboardButton.caption, "HIDE KEYB");

    struct Step
    {
        bool shownAfter;
        int height;
        const char* caption;
        juce::Rectangle<int> poly, noiseFloor, syncMode, panic, display, status, volume, linear;
    };
    // The first click hides the strip and the second shows it again; each step lists where the
    // rearranged controls must sit in panel coordinates.
    const Step steps[] = {
        {false,
         556,
         "SHOW KEYB",
         {295, 526, 60, 24},
         {360, 526, 80, 24},
         {445, 526, 80, 24},
         {230, 526, 60, 24},
         {33, 324, 192, 46},
         {625, 526, 170, 24},
         {44, 395, 44, 44},
         {166, 472, 54, 24}},
        {true,
         722,
         "HIDE KEYB",
         {33, 418, 80, 24},
         {33, 444, 80, 24},
         {33, 480, 80, 24},
         {165, 418, 60, 45},
         {33, 324, 192, 80},
         {320, 526, 300, 24},
         {44, 555, 44, 44},
         {166, 632, 54, 24}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.shownAfter ? "showing the strip" : "hiding the strip");
        EditorShell::click(e.keyboardButton);
        EXPECT_EQ(e.getWidth(), 1192);
        EXPECT_EQ(e.getHeight(), step.height);
        EXPECT_EQ(panel().getHeight(), step.height);
        EXPECT_EQ(e.keyboardButton.caption, step.caption);
        EXPECT_EQ(e.keyboardButton.getBounds(), juce::Rectangle<int>(1068, 526, 100, 24));
        EXPECT_EQ(panel().keyboardStrip.isVisible(), step.shownAfter);
        EXPECT_EQ(storedSetting(keyboardVisibleProperty), step.shownAfter ? "1" : "0");
        // After a toggle the timer drops to 1 ms, so the next tick applies and stores the scale.
        EXPECT_EQ(e.getTimerInterval(), 1) << "the scale follows right after a toggle";
        EXPECT_NEAR(e.getConstrainer()->getFixedAspectRatio(), 1192.0 / step.height, 1e-9);

        EXPECT_EQ(panel().polymode.getBounds(), step.poly);
        EXPECT_EQ(panel().noisefloor.getBounds(), step.noiseFloor);
        EXPECT_EQ(panel().mainsyncmode.getBounds(), step.syncMode);
        EXPECT_EQ(panel().panic.getBounds(), step.panic);
        EXPECT_EQ(panel().parameterDisplay.getBounds(), step.display);
        EXPECT_EQ(panel().tuningStatusLabel.getBounds(), step.status);
        EXPECT_EQ(panel().volume.getBounds(), step.volume);
        EXPECT_EQ(panel().portamentolinear.getBounds(), step.linear);
        e.timerCallback();
        // At the design width the settled scale stays 1.
        EXPECT_NEAR(settings().getDoubleValue("scale", -1.0), 1.0, 1e-6);
    }
}

TEST_F(EditorTest, ToggleKeepsTheStoredScale)
{
    startWith({{"scale", "0.75"}});
    auto& e = open();
    e.timerCallback();
    ASSERT_EQ(e.getWidth(), 894);
    EditorShell::click(e.keyboardButton);
    EXPECT_EQ(e.getWidth(), 894);
    // The width keeps the 0.75 scale, and the new height truncates 722 * 0.75 = 541.5 to 541.
    EXPECT_EQ(e.getHeight(), (int)(722 * 0.75));
}

// Each host resize restarts the 100 ms timer, so only the last size, 1490 / 1192 = 1.25, is stored
// once it fires.
TEST_F(EditorTest, HostResizesApplyTheScaleOnceTheyStop)
{
    auto& e = open();
    e.timerCallback();
    for (int width : {700, 900, 1490})
    {
        e.setSize(width, (int)(width * 556.0 / 1192.0));
        EXPECT_TRUE(e.isTimerRunning());
        EXPECT_EQ(e.getTimerInterval(), 100);
    }
    EXPECT_NEAR(settings().getDoubleValue("scale", -1.0), 1.0, 1e-6) << "nothing stored while resizing";
    e.timerCallback();
    EXPECT_NEAR(settings().getDoubleValue("scale", -1.0), 1490.0 / 1192.0, 1e-5);
    EXPECT_NEAR(panel().getTransform().mat00, 1490.0f / 1192.0f, 1e-5f);
    EXPECT_EQ(panel().getWidth(), 1192) << "the panel keeps its design size";

    // Restoring the original size, as the preset menu does.
    core->getProperties().setScale(1.0f);
    // Back at the design size, settling leaves the identity transform.
    e.setBounds(e.getX(), e.getY(), 1192, 556);
    e.timerCallback();
    EXPECT_TRUE(panel().getTransform().isIdentity());
}
