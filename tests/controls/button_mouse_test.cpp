/*
 * Drives the plug-in's buttons with synthetic mouse and key events and checks what their listeners
 * hear. Momentary buttons must report on at the press and off at the release, even when the
 * release happens off the button. The arrow also ignores a second press and every key.
 * Non-momentary buttons flip their state on each full click. A momentary LED toggle switches
 * itself back off through its 200 ms timer, which the tests fire by calling timerCallback
 * directly, so no test waits.
 */
#include "ControlsTestSupport.h"
#include "look/ImageToggleButton.h"
#include "look/ZarnArrowButton.h"
#include "look/ZarnButton.h"
#include "look/ZarnButtonComponent.h"
#include "look/ZarnIconButtonComponent.h"

#include "BinaryData.h"

using ControlsTest::ClickRecorder;
using ControlsTest::mouseAt;

namespace
{
// Returns an empty string when no embedded resource has that name; the caller asserts against
// that.
juce::String embeddedText(const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resourceName, size);
    return data != nullptr ? juce::String::fromUTF8(data, size) : juce::String();
}

// The framework keeps a button's mouse handlers protected; the events reach them through the
// component, as the framework's own dispatch does.
void down(juce::Component& c, juce::Point<float> p = {5.0f, 5.0f})
{
    // The default point (5, 5) lies inside every bounds these tests give, the smallest being 20 x
    // 24.
    c.mouseDown(mouseAt(c, p));
}
void up(juce::Component& c, juce::Point<float> p = {5.0f, 5.0f})
{
    c.mouseUp(mouseAt(c, p));
}

// Press, drag off the button, release: what a momentary button must survive.
void pressDragOffAndRelease(juce::Component& button)
{
    const juce::Point<float> press{5.0f, 5.0f};
    button.mouseDown(mouseAt(button, press));
    // (200, 90) lies outside every button here (at most 60 x 24), so the release lands off the
    // button; keeping `press` as the down position marks the event as a drag.
    button.mouseDrag(mouseAt(button, {200.0f, 90.0f}, press));
    button.mouseExit(mouseAt(button, {200.0f, 90.0f}, press));
    button.mouseUp(mouseAt(button, {200.0f, 90.0f}, press));
}
} // namespace

// Two press-and-release cycles must give {true, false, true, false}: on at each press, off at each
// release, with no extra click when the release is off the button.
TEST(MomentaryButtons, EveryKindNotifiesExactlyTwicePerPressOnThenOff)
{
    ZarnButtonComponent textButton;
    textButton.initialize("PANIC", 1, false);
    ZarnButton dialogButton("Yes", true);
    const auto svg = embeddedText("save24px_svg");
    // The icon button is built from this SVG, so the test stops here rather than testing a button
    // without its icon.
    ASSERT_TRUE(svg.isNotEmpty());
    ZarnIconButtonComponent iconButton(svg, juce::Colour(0xff797979), juce::Colour(0xffaaaaaa), true);
    ZarnArrowButton arrow;
    arrow.initialize(1, true, false);

    struct Case
    {
        const char* name;
        juce::Button* button;
    };
    const Case cases[] = {{"text button", &textButton},
                          {"dialog button", &dialogButton},
                          {"icon button", &iconButton},
                          {"arrow button", &arrow}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.button->setBounds(0, 0, 60, 24);
        ClickRecorder recorder;
        c.button->addListener(&recorder);

        for (int press = 0; press < 2; ++press)
            pressDragOffAndRelease(*c.button);

        EXPECT_EQ(recorder.states, (std::vector<bool>{true, false, true, false}));
        EXPECT_FALSE(c.button->getToggleState());
        // The recorder dies at the end of each iteration while the button lives on, so the
        // listener is removed first.
        c.button->removeListener(&recorder);
    }
}

// The first press sets isDown; the second down is swallowed, so one release yields exactly one
// on/off pair.
TEST(MomentaryButtons, ArrowIgnoresASecondPressBeforeTheRelease)
{
    ZarnArrowButton arrow;
    arrow.initialize(0, true, false);
    arrow.setBounds(0, 0, 20, 24);
    ClickRecorder recorder;
    arrow.addListener(&recorder);

    down(arrow);
    EXPECT_TRUE(arrow.isDown);
    down(arrow);
    up(arrow);
    EXPECT_FALSE(arrow.isDown);

    EXPECT_EQ(recorder.states, (std::vector<bool>{true, false}));
    arrow.removeListener(&recorder);
}

// Return, space and a letter are all refused (keyPressed returns false), and none of them sends a
// click.
TEST(MomentaryButtons, ArrowIgnoresEveryKey)
{
    ZarnArrowButton arrow;
    arrow.initialize(0, true, false);
    ClickRecorder recorder;
    arrow.addListener(&recorder);
    for (const auto& key : {juce::KeyPress(juce::KeyPress::returnKey),
                            juce::KeyPress(juce::KeyPress::spaceKey), juce::KeyPress('a')})
        EXPECT_FALSE(arrow.keyPressed(key));
    EXPECT_TRUE(recorder.states.empty());
    arrow.removeListener(&recorder);
}

// Three full clicks must give true, false, true: each click flips the state and reports the new
// one.
TEST(ToggleButtons, NonMomentaryButtonsFlipTheirStateOnEachClick)
{
    ZarnButtonComponent textButton;
    textButton.initialize("POLY", 0, false);
    ZarnButton dialogButton("No", false);
    ZarnArrowButton arrow;
    arrow.initialize(0, false, false);
    ImageToggleButton toggle;
    toggle.setClickingTogglesState(true);

    struct Case
    {
        const char* name;
        juce::Button* button;
    };
    const Case cases[] = {{"text button", &textButton},
                          {"dialog button", &dialogButton},
                          {"arrow button", &arrow},
                          {"LED toggle", &toggle}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.button->setBounds(0, 0, 50, 24);
        c.button->setVisible(true); // the framework only presses visible buttons
        ClickRecorder recorder;
        c.button->addListener(&recorder);

        for (int click = 0; click < 3; ++click)
        {
            down(*c.button);
            up(*c.button);
        }
        EXPECT_EQ(recorder.states, (std::vector<bool>{true, false, true}));
        // Every button except the LED toggle must refuse keyboard focus; the toggle alone is
        // exempt.
        EXPECT_FALSE(c.button->getWantsKeyboardFocus() && c.button != &toggle);
        c.button->removeListener(&recorder);
    }
}

namespace
{
struct MomentaryToggleFixture : ::testing::Test
{
    ImageToggleButton toggle;
    ClickRecorder recorder;

    void SetUp() override
    {
        toggle.momentary = true;
        toggle.setClickingTogglesState(true);
        toggle.setBounds(0, 0, 50, 45);
        toggle.setVisible(true);
        toggle.addListener(&recorder);
    }
    // Members are destroyed in reverse order, so the recorder would go before the toggle; removing
    // the listener first keeps the toggle from holding a dead pointer.
    void TearDown() override { toggle.removeListener(&recorder); }

    void click()
    {
        down(toggle);
        up(toggle);
    }
};
} // namespace

TEST_F(MomentaryToggleFixture, SwitchesItselfOffWithoutTellingAnybody)
{
    click();
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_TRUE(toggle.isTimerRunning());
    EXPECT_EQ(toggle.getTimerInterval(), 200);
    const int stateChangesAfterClick = recorder.stateChanges;

    // Calling the callback directly stands in for the timer, so the test does not wait 200 ms.
    toggle.timerCallback(); // what the timer does 200 ms after the click
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_FALSE(toggle.isTimerRunning());
    EXPECT_EQ(recorder.states, (std::vector<bool>{true}));
    // Switching off through the timer sends neither a click nor a state change.
    EXPECT_EQ(recorder.stateChanges, stateChangesAfterClick);
}

// A click while the timer runs switches off at once with a normal notification and starts the 200
// ms again.
TEST_F(MomentaryToggleFixture, SecondClickWithinTheDelayTurnsOffAtOnceAndRestartsTheDelay)
{
    click();
    click();
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_TRUE(toggle.isTimerRunning());
    EXPECT_EQ(recorder.states, (std::vector<bool>{true, false}));

    toggle.timerCallback();
    EXPECT_FALSE(toggle.getToggleState());
    // The restarted timer's callback finds the toggle already off and reports nothing.
    EXPECT_EQ(recorder.states.size(), 2u);
}

// Without `momentary`, a click leaves the toggle on and no timer is started.
TEST(ToggleButtons, NonMomentaryToggleStartsNoTimer)
{
    ImageToggleButton toggle;
    toggle.setClickingTogglesState(true);
    toggle.setBounds(0, 0, 50, 45);
    toggle.setVisible(true);
    down(toggle);
    up(toggle);
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_FALSE(toggle.isTimerRunning());
}
