/*
 * Tests the MPE settings panel on its own and the controls it is built from. MpePanelTest places
 * the panel, built on a real processor, inside a plain parent of the editor's size, and scales and
 * centres it the way the editor shows it. show adds the panel to the parent and then calls
 * updateSettings, which copies the processor's MPE settings and lock into the controls. The
 * fixture tests follow data both ways: each control writes its atomic setting, ON goes through the
 * MPE parameter while the mode change waits for an audio block, and a preset load reaches the
 * panel unless LOCK is on. The free tests paint single knobs and buttons and read back pixels.
 */
#include "keyboard_test_support.h"

#include "editor/MpeColors.h"
#include "editor/ZarnMpeButtonComponent.h"
#include "editor/ZarnMpeSettingsComponent.h"
#include "editor/ZarnMpeSliderComponent.h"
#include "editor/ZarnSkewKnobComponent.h"
#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnMpeProcessor.h"
#include "processor/ZarnProperties.h"
#include "support/ImageHarness.h"

using KeyboardTest::click;
using KeyboardTest::describe;
using KeyboardTest::mouseAt;
using KeyboardTest::near;

namespace
{
// The MPE panel as the editor's panel holds it: built on the processor, scaled by 0.8, inside a
// 1192 x 722 parent.
class MpePanelTest : public ::testing::Test
{
protected:
    // The scale is set before centring; the first test checks that the scaled box ends up centred
    // on the parent.
    MpePanelTest()
    {
        parent.setSize(1192, 722);
        panel = std::make_unique<ZarnMpeSettingsComponent>(core->getProperties(), mpe(), parent, 1192, 722);
        panel->setTransform(juce::AffineTransform::scale(ZarnMpeSettingsComponent::shownScale));
        panel->centreOnParent();
    }

    ZarnMpeProcessor& mpe() { return core->getMpeProcessor(); }

    float mpeEnabledParameter() { return core->getParams().getParameter(paramMpeEnabled)->getValue(); }

    // The panel is added first and then refreshed, as the editor's MPE area does when it opens the
    // panel.
    void show()
    {
        parent.addAndMakeVisible(*panel);
        panel->updateSettings();
    }

    // Members are destroyed in reverse order, so the panel, declared last, is destroyed before the
    // parent and the processor it was built on.
    std::unique_ptr<ZarnCore> core = KeyboardTest::makeCore();
    juce::Component parent;
    std::unique_ptr<ZarnMpeSettingsComponent> panel;
};
} // namespace

TEST_F(MpePanelTest, SitsCentredOnTheEditorPanelWithItsControlsInPlace)
{
    // After the 0.8 scale, the 590 x 400 box at (450, 251) shows as 472 x 320 at (360, 200.8), so
    // its shown centre, about (596, 361), is the middle of the 1192 x 722 parent.
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(450, 251, 590, 400));
    const auto shown = panel->getBounds().toFloat().transformedBy(panel->getTransform());
    EXPECT_NEAR(shown.getX(), 360.0f, 0.01f);
    EXPECT_NEAR(shown.getY(), 200.8f, 0.01f);
    EXPECT_NEAR(shown.getWidth(), 472.0f, 0.01f);
    EXPECT_NEAR(shown.getHeight(), 320.0f, 0.01f);

    struct Case
    {
        const char* name;
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };
    // Control bounds are in the panel's own, unscaled coordinates.
    const Case cases[] = {
        {"ON", panel->onButton.get(), {50, 100, 100, 80}},
        {"MPE 1", panel->mpe1Knob.get(), {170, 70, 120, 160}},
        {"MPE 2", panel->mpe2Knob.get(), {310, 70, 120, 160}},
        {"RISE", panel->riseKnob.get(), {170, 230, 120, 160}},
        {"FALL", panel->fallKnob.get(), {310, 230, 120, 160}},
        {"BIPOLAR", panel->bipolarButton.get(), {50, 260, 100, 80}},
        {"SKEW", panel->skewKnob.get(), {450, 70, 120, 160}},
        {"X", panel->closeButton.get(), {500, 20, 50, 50}},
        {"LOCK", panel->lockButton.get(), {386, 20, 110, 50}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.control->getBounds(), c.bounds) << c.name;
        EXPECT_TRUE(c.control->isVisible()) << c.name;
        EXPECT_EQ(c.control->getParentComponent(), panel.get()) << c.name;
    }

    // A parent that shrinks (the keyboard strip hidden) keeps the panel centred on what is left.
    parent.setSize(1192, 556);
    panel->centreOnParent();
    // 556 / 2 = 278, so the shown centre follows the new height.
    EXPECT_NEAR(panel->getBounds().toFloat().transformedBy(panel->getTransform()).getCentreY(), 278.0f, 1.0f);
}

TEST_F(MpePanelTest, OnSwitchesTheProcessorBothWaysAndTheAudioThreadReleasesTheNotes)
{
    show();
    ASSERT_FALSE(mpe().isMpeEnabled());
    ASSERT_FALSE(panel->onButton->getToggleState());

    // A note held on the ordinary path is released by the block that carries out the switch.
    juce::MidiBuffer noteOn;
    noteOn.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    ASSERT_TRUE(KeyboardTest::containsNoteOn(KeyboardTest::renderBlock(*core, noteOn), 60));

    click(*panel->onButton);
    EXPECT_TRUE(panel->onButton->getToggleState());
    EXPECT_TRUE(mpe().isMpeEnabled());
    EXPECT_EQ(mpeEnabledParameter(), 1.0f) << "the panel's MPE switch follows through the parameter";
    EXPECT_TRUE(mpe().isLegacyMode()) << "the instrument changes mode on the audio thread only";

    const auto afterOn = KeyboardTest::renderBlock(*core);
    EXPECT_FALSE(mpe().isLegacyMode());
    EXPECT_TRUE(KeyboardTest::containsNoteOff(afterOn, 60));
    // 15 member channels in the lower zone is the layout that the switch installs.
    EXPECT_EQ(mpe().mpeInstrument.getZoneLayout().getLowerZone().numMemberChannels, 15);

    click(*panel->onButton);
    EXPECT_FALSE(panel->onButton->getToggleState());
    EXPECT_FALSE(mpe().isMpeEnabled());
    EXPECT_EQ(mpeEnabledParameter(), 0.0f);
    // The switch back also takes effect only once a block has been rendered.
    KeyboardTest::renderBlock(*core);
    EXPECT_TRUE(mpe().isLegacyMode());
}

TEST_F(MpePanelTest, EachControlWritesItsSetting)
{
    show();
    auto& block = mpe().mpeSettings;
    struct KnobCase
    {
        const char* name;
        ZarnMpeSliderComponent* knob;
        std::atomic<float>* setting;
    };
    const KnobCase knobs[] = {
        {"MPE 1", panel->mpe1Knob.get(), &block.crossfade1},
        {"MPE 2", panel->mpe2Knob.get(), &block.crossfade2},
        {"RISE", panel->riseKnob.get(), &block.rise},
        {"FALL", panel->fallKnob.get(), &block.fall},
        {"SKEW", panel->skewKnob.get(), &block.pressureScale},
    };
    for (const auto& c : knobs)
    {
        // A vertical drag upwards over the knob, as the hand does it.
        const juce::Point<float> press{60.0f, 60.0f};
        // Starting at 0.2 without notification leaves the setting untouched, so after the drag the
        // setting can match the knob only if the drag wrote it.
        c.knob->setValue(0.2, juce::dontSendNotification);
        c.knob->mouseDown(mouseAt(*c.knob, press));
        // Upward means negative y: 50 pixels above the press at (60, 60).
        c.knob->mouseDrag(mouseAt(*c.knob, press.translated(0.0f, -50.0f), press));
        c.knob->mouseUp(mouseAt(*c.knob, press.translated(0.0f, -50.0f), press));
        EXPECT_GT(c.knob->getValue(), 0.2) << c.name;
        EXPECT_FLOAT_EQ(c.setting->load(), (float)c.knob->getValue()) << c.name;
    }

    // Compared with the value before the click, since the click toggles it whichever way it
    // started.
    const bool bipolarBefore = block.bipolarTimbre.load();
    click(*panel->bipolarButton);
    EXPECT_NE(block.bipolarTimbre.load(), bipolarBefore);
    EXPECT_EQ(block.bipolarTimbre.load(), panel->bipolarButton->getToggleState());

    click(*panel->lockButton);
    EXPECT_TRUE(mpe().settingsLocked.load());
    click(*panel->lockButton);
    EXPECT_FALSE(mpe().settingsLocked.load());
}

TEST_F(MpePanelTest, SkewKnobReturnsToTheStraightLineOnDoubleClick)
{
    EXPECT_TRUE(panel->skewKnob->isDoubleClickReturnEnabled());
    // 0.5 is the skew at which the curve is the straight line, as the middle case of the curve
    // test shows.
    EXPECT_EQ(panel->skewKnob->getDoubleClickReturnValue(), 0.5);
    EXPECT_FALSE(panel->mpe1Knob->isDoubleClickReturnEnabled());
}

TEST_F(MpePanelTest, ShowingCopiesTheProcessorsSettingsIntoTheControls)
{
    auto& block = mpe().mpeSettings;
    block.crossfade1 = 0.25f;
    block.crossfade2 = 0.75f;
    block.rise = 0.4f;
    block.fall = 0.6f;
    block.bipolarTimbre = false;
    block.pressureScale = 0.3f;
    // setZone is called directly, without ON, and after showing the ON toggle must read on from
    // the processor.
    mpe().setZone(block.getMasterPitchbendRange());

    show();
    EXPECT_TRUE(panel->onButton->getToggleState());
    EXPECT_DOUBLE_EQ(panel->mpe1Knob->getValue(), 0.25);
    EXPECT_DOUBLE_EQ(panel->mpe2Knob->getValue(), 0.75);
    EXPECT_DOUBLE_EQ(panel->riseKnob->getValue(), 0.4);
    EXPECT_DOUBLE_EQ(panel->fallKnob->getValue(), 0.6);
    EXPECT_FALSE(panel->bipolarButton->getToggleState());
    EXPECT_DOUBLE_EQ(panel->skewKnob->getValue(), 0.3);
    EXPECT_FALSE(mpe().settingsLocked.load());
}

// A preset load while LOCK is off refreshes the panel through "StateChanged"; with LOCK on the
// processor keeps its settings, sends nothing, and the panel stays as it is.
TEST_F(MpePanelTest, StateChangedIsFollowedOrIgnoredByLock)
{
    auto& block = mpe().mpeSettings;
    block.crossfade1 = 0.2f;
    block.rise = 0.3f;
    const auto presetText = core->getCurrentProgramStateInformationAsXml("Locked test");
    const auto preset = juce::parseXML(presetText);
    ASSERT_NE(preset, nullptr);

    // LOCK off runs first; the second pass clicks LOCK only if the button does not already show
    // the wanted state.
    for (const bool locked : {false, true})
    {
        SCOPED_TRACE(locked ? "LOCK on" : "LOCK off");
        // Moved away from the preset's 0.2 and 0.3 so that a load reaching the panel shows up.
        block.crossfade1 = 0.9f;
        block.rise = 0.8f;
        show();
        ASSERT_DOUBLE_EQ(panel->mpe1Knob->getValue(), 0.9);
        if (locked != panel->lockButton->getToggleState())
            click(*panel->lockButton);
        ASSERT_EQ(mpe().settingsLocked.load(), locked);

        // Loaded before the message loop ran once after showing: nothing the showing queued may
        // write the shown values back over the preset's.
        core->setStateInformationFromXml(*preset, false);
        // Lets queued messages run for up to 50 ms, so anything posted by the load or by showing
        // has run before the checks.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

        EXPECT_DOUBLE_EQ(panel->mpe1Knob->getValue(), locked ? 0.9 : 0.2);
        EXPECT_DOUBLE_EQ(panel->riseKnob->getValue(), locked ? 0.8 : 0.3);
        // With LOCK on, the processor's setting also keeps 0.9, not only the knob.
        EXPECT_FLOAT_EQ(block.crossfade1.load(), locked ? 0.9f : 0.2f);
    }
}

TEST_F(MpePanelTest, ARebuiltPanelShowsTheLockTheProcessorHolds)
{
    click(*panel->lockButton);
    ASSERT_TRUE(mpe().settingsLocked.load());

    // Closing and reopening the editor builds a new panel.
    panel.reset();
    // The constructor reads the lock toggle from the processor, without any call to
    // updateSettings.
    ZarnMpeSettingsComponent reopened(core->getProperties(), mpe(), parent, 1192, 722);
    EXPECT_TRUE(reopened.lockButton->getToggleState());
    EXPECT_TRUE(mpe().settingsLocked.load()) << "showing the state does not write it back";

    mpe().settingsLocked = false;
    // updateSettings reads the lock again, so the toggle follows a change made outside the panel.
    reopened.updateSettings();
    EXPECT_FALSE(reopened.lockButton->getToggleState());
}

TEST_F(MpePanelTest, CloseButtonHidesThePanelOnThePressAndRunsOnce)
{
    show();
    int clicks = 0;
    // Counts buttonClicked calls, to show that the press fires one click and the release none.
    struct Counter : juce::Button::Listener
    {
        int& count;
        explicit Counter(int& c) : count(c) {}
        void buttonClicked(juce::Button*) override { ++count; }
    } counter(clicks);
    panel->closeButton->addListener(&counter);

    auto& x = *panel->closeButton;
    x.mouseDown(mouseAt(x, {10.0f, 10.0f}));
    EXPECT_EQ(panel->getParentComponent(), nullptr) << "hidden at once, on mouse-down";
    EXPECT_FALSE(x.getToggleState());
    EXPECT_EQ(clicks, 1);
    x.mouseUp(mouseAt(x, {10.0f, 10.0f}));
    EXPECT_EQ(clicks, 1) << "the release changes nothing more";
    panel->closeButton->removeListener(&counter);

    // Shown again, it works again.
    show();
    EXPECT_EQ(panel->getParentComponent(), &parent);
}

TEST(MpePanelControls, SkewCurvePassesThroughTheResponseAtHalfPressure)
{
    // The curve box of a 120 x 160 knob is (18, 18, 84, 74); its curve runs from (19, 91) with
    // 72 pixels of height, so at half pressure (x = 60) it lies 72 x (response at 0.5) above 91.
    struct Case
    {
        double skew;
        int curveY; // response at 0.5: 0.25 (t^2), 0.5 (straight), 0.75 (1 - (1 - t)^2)
    };
    // 73 = 91 - 72 x 0.25, 55 = 91 - 72 x 0.5 and 37 = 91 - 72 x 0.75.
    const Case cases[] = {{0.0, 73}, {0.5, 55}, {1.0, 37}};
    for (const auto& c : cases)
    {
        ZarnSkewKnobComponent knob("PRESSURE\nSKEW");
        knob.setSize(120, 160);
        knob.setValue(c.skew, juce::dontSendNotification);
        const auto image = ImageHarness::paintComponent(knob);

        int firstBright = -1, lastBright = -1;
        // Column 60 is scanned over the curve box for bright red pixels; the stroke must cover
        // curveY to within a pixel and be at most 4 rows tall.
        for (int y = 18; y < 92; ++y)
            if (ImageHarness::pixelAt(image, 60, y).getRed() > 0x90)
            {
                if (firstBright < 0)
                    firstBright = y;
                lastBright = y;
            }
        EXPECT_LE(firstBright, c.curveY) << "skew " << c.skew;
        EXPECT_GE(lastBright, c.curveY - 1) << "skew " << c.skew;
        EXPECT_LE(lastBright - firstBright, 3) << "skew " << c.skew << ": one stroke, 2 wide";

        EXPECT_TRUE(near(ImageHarness::pixelAt(image, 60, 20), MpeColors::ButtonBackground))
            << "skew " << c.skew << ": the box above the curve, "
            << describe(ImageHarness::pixelAt(image, 60, 20));
        // y = 88 lies below every tested curve, the lowest of which is at 73, so it falls in the
        // tinted area in all three cases.
        const auto under = ImageHarness::pixelAt(image, 60, 88);
        EXPECT_GT(under.getRed(), MpeColors::ButtonBackground.getRed() + 10)
            << "skew " << c.skew << ": the area under the curve is tinted";
        EXPECT_LT(under.getRed(), 0x90) << "skew " << c.skew;
    }
}

TEST(MpePanelControls, KnobValueArcRunsFromTheLeftEndOverTheTrack)
{
    // Knob 120 x 160: centre (60, 60), arc radius 38.4. Straight up is the middle of the travel;
    // the point at angle 2.0 lies near the right end.
    const juce::Point<int> top{60, 22};
    // With angles taken clockwise from straight up, sin 2.0 ≈ 0.909 and cos 2.0 ≈ -0.416 give (95,
    // 76), below and to the right of the centre.
    const juce::Point<int> nearRightEnd{60 + (int)std::lround(38.4 * std::sin(2.0)),
                                        60 - (int)std::lround(38.4 * std::cos(2.0))};
    struct Case
    {
        double value;
        bool topLit, rightLit;
    };
    // At 0 nothing is lit, at 0.5 the arc reaches the top, and only at 1 does it reach the right
    // end.
    const Case cases[] = {{0.0, false, false}, {0.5, true, false}, {1.0, true, true}};
    for (const auto& c : cases)
    {
        ZarnMpeSliderComponent knob("RISE\nSPEED");
        knob.setSize(120, 160);
        knob.setValue(c.value, juce::dontSendNotification);
        const auto image = ImageHarness::paintComponent(knob);
        // A lit pixel is nearly opaque and strongly red; the track alone passes only the weaker
        // alpha check below.
        const auto lit = [](juce::Colour px) { return px.getAlpha() > 0xe0 && px.getRed() > 0xb0; };
        EXPECT_EQ(lit(ImageHarness::pixelAt(image, top.x, top.y)), c.topLit) << "value " << c.value;
        EXPECT_EQ(lit(ImageHarness::pixelAt(image, nearRightEnd.x, nearRightEnd.y)), c.rightLit)
            << "value " << c.value;
        EXPECT_GT(ImageHarness::pixelAt(image, nearRightEnd.x, nearRightEnd.y).getAlpha(), 0x20)
            << "value " << c.value << ": the track is drawn everywhere";
    }
}

TEST(MpePanelControls, MouseWheelTurnsAKnobOnlyOverTheKnob)
{
    juce::Component holder;
    holder.setSize(300, 200);
    ZarnMpeSliderComponent knob("FALL\nSPEED");
    knob.setBounds(10, 10, 120, 160);
    holder.addAndMakeVisible(knob);
    knob.setValue(0.5, juce::dontSendNotification);

    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.5f;

    const juce::ModifierKeys noButtons;
    // The holder point (250, 100) is (240, 90) in the knob's coordinates, outside its 120 x 160
    // bounds, so the knob's value must not change.
    knob.mouseWheelMove(
        mouseAt(holder, {250.0f, 100.0f}, {250.0f, 100.0f}, noButtons).getEventRelativeTo(&knob), wheel);
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.5) << "pointer beside the knob";
    // The holder (the panel's background) passes the wheel up, never to the knob.
    holder.mouseWheelMove(mouseAt(holder, {250.0f, 100.0f}, {250.0f, 100.0f}, noButtons), wheel);
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.5);

    knob.mouseWheelMove(mouseAt(knob, {60.0f, 60.0f}, {60.0f, 60.0f}, noButtons), wheel);
    EXPECT_GT(knob.getValue(), 0.5) << "pointer over the knob";
}

TEST(MpePanelControls, ButtonFillsAndCaptionsFollowTheToggleState)
{
    struct Case
    {
        bool on;
        juce::Colour fill, caption;
    };
    const Case cases[] = {{true, juce::Colour(0xff9e9e9e), MpeColors::ButtonBackground},
                          {false, juce::Colour(0xff525252), MpeColors::Text}};
    for (const auto& c : cases)
    {
        ZarnMpeButtonComponent button("BIPOLAR\nTIMBRE", false);
        button.setSize(100, 80);
        button.setToggleState(c.on, juce::dontSendNotification);
        const auto image = ImageHarness::paintComponent(button);
        EXPECT_TRUE(near(ImageHarness::pixelAt(image, 2, 2), c.fill))
            << (c.on ? "on" : "off") << " " << describe(ImageHarness::pixelAt(image, 2, 2));
        // Counts pixels within 24 of the caption colour; more than 20 shows the caption is drawn
        // in the colour for that state.
        const int captionPixels =
            ImageHarness::countPixels(image, [&](juce::Colour px) { return near(px, c.caption, 24); });
        EXPECT_GT(captionPixels, 20) << (c.on ? "on" : "off") << ": caption in its colour";
    }
}

TEST(MpePanelControls, MomentaryButtonIsOnOnlyWhilePressed)
{
    ZarnMpeButtonComponent button("X", true);
    button.setSize(50, 50);
    std::vector<bool> seen;
    // On a momentary button onClick fires twice: on the press with the toggle on, and on the
    // release with it off.
    button.onClick = [&] { seen.push_back(button.getToggleState()); };
    button.mouseDown(mouseAt(button, {5.0f, 5.0f}));
    EXPECT_TRUE(button.getToggleState());
    button.mouseUp(mouseAt(button, {5.0f, 5.0f}));
    EXPECT_FALSE(button.getToggleState());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}
