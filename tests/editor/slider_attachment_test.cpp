/*
 * Tests ZarnSliderAttachment, which binds a slider both ways to one parameter of the processor's
 * AudioProcessorValueTreeState and links the control to a ZarnDisplay. The fixture builds a
 * ZarnCore, a display over it and a reference to the host tree. Each test attaches a control and
 * drives one side, through setValue, synthetic mouse events or setValueNotifyingHost. It then
 * checks the other side: the display fields after a timer tick, the double-click default, the
 * clearing of the control's onDisplay hook, or the count of host gesture messages.
 */
#include "editor/BoxedSimpleSlider.h"
#include "editor/ZarnDisplay.h"
#include "editor/ZarnSliderAttachment.h"
#include "look/FilmStripKnob.h"
#include "look/FilmStripKnobHorizontal.h"
#include "look/ImageSlider.h"
#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"

#include "controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Counts the host-side gesture messages of the processor's parameters.
struct GestureCounter : juce::AudioProcessorListener
{
    int begins = 0, ends = 0, changes = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
};

// Members initialise in declaration order. The core must exist before the display takes its
// address and before the tree reference is read from its parameters.
class SliderAttachmentTest : public ::testing::Test
{
protected:
    ZarnCore core;
    ZarnDisplay display{&core};
    juce::AudioProcessorValueTreeState& tree = *core.getParams().hostTree;

    // Returns the parameter by reference. Its getValue is on the normalised 0..1 scale the
    // controls here use.
    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        return *core.getParams().getParameter(id);
    }
};
} // namespace

TEST_F(SliderAttachmentTest, BindsSliderAndParameterBothWays)
{
    FilmStripKnob knob;
    ControlsTest::setUpLike(knob, 0.0);
    ZarnSliderAttachment attachment(tree, paramFilterCutoff, knob, &display);
    EXPECT_DOUBLE_EQ(knob.getValue(), parameter(paramFilterCutoff).getValue()) << "takes the current value";
    // The attachment must keep a reference to the global id constant. The comparison is by
    // address, so a copy with equal text would fail.
    EXPECT_EQ(&attachment.parameterId, &paramFilterCutoff) << "keeps the constant, not a copy";

    parameter(paramFilterCutoff).setValueNotifyingHost(0.25f);
    EXPECT_NEAR(knob.getValue(), 0.25, 1e-6) << "parameter to control";

    knob.setValue(0.75, juce::sendNotificationSync);
    EXPECT_NEAR(parameter(paramFilterCutoff).getValue(), 0.75f, 1e-6f) << "control to parameter";
}

TEST_F(SliderAttachmentTest, DoubleClickReturnsToTheParameterDefault)
{
    struct Case
    {
        const juce::String& id;
        double expected;
    };
    // The expected values are normalised defaults. The faders start at 0.3, so a return value
    // copied from the control's start would not match.
    const Case cases[] = {{paramVolume, 0.5},
                          {paramOctaveTranspose, 0.6},
                          {paramSawVolume, 1.0},
                          {paramArpSeqLength, 1.0 / 6.0},
                          {paramFilterResonance, 0.0}};
    for (const auto& c : cases)
    {
        ImageSlider fader;
        ControlsTest::setUpLike(fader, 0.3);
        ZarnSliderAttachment attachment(tree, c.id, fader, &display);
        EXPECT_TRUE(fader.isDoubleClickReturnEnabled()) << c.id;
        EXPECT_NEAR(fader.getDoubleClickReturnValue(), c.expected, 1e-6) << c.id;
    }
}

TEST_F(SliderAttachmentTest, PointingAtTheControlPutsItsParameterOnShow)
{
    FilmStripKnob knob;
    ControlsTest::setUpLike(knob, 0.0);
    ZarnSliderAttachment attachment(tree, paramVolume, knob, &display);
    ASSERT_EQ(knob.onDisplay, &attachment);

    knob.setValue(0.4, juce::sendNotificationSync);
    // Only pointing at the control through its onDisplay hook puts the parameter on show.
    EXPECT_TRUE(display.shownParameterId.isEmpty()) << "a change alone does not put it on show";

    knob.mouseEnter(ControlsTest::mouseAt(knob, {20.0f, 20.0f}));
    EXPECT_EQ(display.shownParameterId, paramVolume);
    // The display first stores the raw value. The name and the formatted text appear only at its
    // next timer tick.
    EXPECT_FLOAT_EQ(display.pendingValue, 0.4f);
    display.timerCallback();
    EXPECT_EQ(display.parameterNameText, "Volume:");
    // For example, a normalised 0.4 is shown as "4.00", and 0.9 below as "9.00".
    EXPECT_EQ(display.valueText, "4.00");

    // Automation of the parameter on show follows; another parameter's change does not.
    parameter(paramVolume).setValueNotifyingHost(0.9f);
    display.timerCallback();
    EXPECT_EQ(display.valueText, "9.00");

    FilmStripKnob other;
    ControlsTest::setUpLike(other, 0.0);
    ZarnSliderAttachment otherAttachment(tree, paramPortamentoIntensity, other, &display);
    parameter(paramPortamentoIntensity).setValueNotifyingHost(0.2f);
    // This parameter change comes from a control nobody pointed at, so the display keeps showing
    // Volume.
    display.timerCallback();
    EXPECT_EQ(display.parameterNameText, "Volume:");
    EXPECT_EQ(display.valueText, "9.00");
}

TEST_F(SliderAttachmentTest, EveryReportingControlKindIsWired)
{
    FilmStripKnob knob;
    FilmStripKnobHorizontal toggleSwitch;
    ImageSlider fader;
    BoxedSimpleSlider bar;
    ControlsTest::setUpLike(knob, 0.0);
    ControlsTest::setUpLike(toggleSwitch, 0.0);
    ControlsTest::setUpLike(fader, 0.0);
    bar.setSize(100, 28);

    struct Case
    {
        juce::Slider& slider;
        const juce::String& id;
    };
    // The four control kinds each have an onDisplay hook. The bar needs only a size, since it is
    // not set up with setUpLike.
    const Case cases[] = {{knob, paramDistortionAmount},
                          {toggleSwitch, paramPortamentoMode},
                          {fader, paramAdsrAttack},
                          {bar, paramFmIntensity}};
    std::vector<std::unique_ptr<ZarnSliderAttachment>> attachments;
    for (const auto& c : cases)
    {
        attachments.push_back(std::make_unique<ZarnSliderAttachment>(tree, c.id, c.slider, &display));
        c.slider.mouseEnter(ControlsTest::mouseAt(c.slider, {2.0f, 2.0f}));
        EXPECT_EQ(display.shownParameterId, c.id);
    }
}

TEST_F(SliderAttachmentTest, DestroyedAttachmentLeavesNoCallbackInTheControl)
{
    FilmStripKnob knob;
    ControlsTest::setUpLike(knob, 0.0);
    auto attachment = std::make_unique<ZarnSliderAttachment>(tree, paramVolume, knob, &display);
    ASSERT_NE(knob.onDisplay, nullptr);
    attachment.reset();
    // Destroying the attachment must clear the hook, so the control does not call into a freed
    // object.
    EXPECT_EQ(knob.onDisplay, nullptr);

    display.shownParameterId = {};
    knob.mouseEnter(ControlsTest::mouseAt(knob, {20.0f, 20.0f}));
    knob.setValue(0.1, juce::sendNotificationSync);
    EXPECT_TRUE(display.shownParameterId.isEmpty());
    // With the hook gone, neither pointing nor a value change reaches the display or asks it to
    // redraw.
    EXPECT_FALSE(display.needsUpdate);
}

TEST_F(SliderAttachmentTest, ControlWithoutDisplaySideIsStillBound)
{
    juce::Slider plain;
    std::unique_ptr<ZarnSliderAttachment> attachment;
    // A plain juce::Slider has no onDisplay hook. The attachment must still build and keep the
    // value binding.
    EXPECT_NO_THROW(attachment = std::make_unique<ZarnSliderAttachment>(tree, paramVolume, plain, &display));
    parameter(paramVolume).setValueNotifyingHost(0.8f);
    EXPECT_NEAR(plain.getValue(), 0.8, 1e-6);
    attachment.reset(); // and leaves cleanly
}

TEST_F(SliderAttachmentTest, SyntheticDragIsOneGestureForTheHost)
{
    GestureCounter counter;
    core.addListener(&counter);
    {
        ImageSlider fader;
        ControlsTest::setUpLike(fader, 0.0);
        ZarnSliderAttachment attachment(tree, paramFilterResonance, fader, &display);
        // Reset after construction, so only the drag's own messages are counted.
        counter = {};

        const juce::Point<float> down{20.0f, 80.0f};
        fader.mouseDown(ControlsTest::mouseAt(fader, down));
        // Three drag steps upward from the press point, all in one press.
        for (float dy : {10.0f, 20.0f, 30.0f})
            fader.mouseDrag(ControlsTest::mouseAt(fader, {20.0f, 80.0f - dy}, down));
        fader.mouseUp(ControlsTest::mouseAt(fader, {20.0f, 50.0f}, down));

        // The whole press, drag and release must reach the host as exactly one begin and one end.
        EXPECT_EQ(counter.begins, 1);
        EXPECT_EQ(counter.ends, 1);
        EXPECT_GE(counter.changes, 1) << "the drag moved the parameter";
        EXPECT_GT(parameter(paramFilterResonance).getValue(), 0.0f);
    }
    // The listener is removed after the inner scope has destroyed the attachment and the fader.
    core.removeListener(&counter);
}
