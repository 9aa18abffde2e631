/*
 * Checks how the editor panel's controls are tied to the processor's parameters: which control
 * each parameter id is bound to, with which kind of link, in what order, and what flows each way
 * through those links. expectedBindings builds the reference table from the panel's own members.
 * Each test opens the editor through the EditorTest fixture, drives one side (the parameter
 * through BindingTest::set, or the control through clicks, setValue or mouse events) and reads the
 * other side. HostListener is added to the processor around the steps under test and removed again
 * afterwards. It counts gesture begins and ends and records which parameter indices reached the
 * host.
 */
#include "EditorShellSupport.h"

#include "processor/Params.h"

#include <set>

using EditorShell::EditorTest;

namespace
{
using Kind = ZarnScalableComponent::Attachment::Kind;

// One expected link. The test compares the address of id with the attachment's parameterId, so the
// attachment must refer to the very String constant from Params.h, not to an equal copy.
struct Binding
{
    const juce::String& id;
    Kind kind;
    // Held as a plain Component so sliders, buttons and menus fit one table; the tests cast it
    // back according to kind.
    juce::Component& control;
};

// The panel's bindings in the order they are made.
std::vector<Binding> expectedBindings(ZarnScalableComponent& p)
{
    // One-letter aliases keep the table below at one binding per line.
    const auto S = Kind::slider;
    const auto B = Kind::button;
    const auto C = Kind::comboBox;
    // Order matters, because BindingsAreTheControlTableInItsOrder compares entry i with
    // attachments[i]. A new binding must go in at the same position it takes in the panel.
    return {
        {paramVolume, S, p.volume},
        {paramMasterFineTune, S, p.masterfinetune},
        {paramOctaveTranspose, S, p.octavetranspose},
        {paramPortamentoIntensity, S, p.portamentointensity},
        {paramDistortionAmount, S, p.distortionamount},
        {paramPortamentoMode, S, p.portamentomode},
        {paramPortamentoLinear, B, p.portamentolinear},
        {paramMidiLearn, B, p.midilearn},
        {paramMidiLock, B, p.midilock},
        {paramMidiLearnDelete, B, p.midilearndelete},
        {paramPolymode, B, p.polymode},
        {paramPanic, B, p.panic},
        {paramLfoRate, S, p.lforate},
        {paramLfoWaveform, S, p.lfowaveform},
        {paramLfoTrigger, B, p.lfotrigger},
        {paramLfoSync, B, p.lfosync},
        {paramLfoInverted, B, p.lfoinverted},
        {paramDcoLfoValue, S, p.dcolfovalue},
        {paramDcoPwmValue, S, p.dcopwmvalue},
        {paramDcoPwmMode, S, p.dcopwmmode},
        {paramDcoRange, S, p.dcorange},
        {paramDcoLfoValueSnap, B, p.dcolfovaluesnap},
        {paramPulseVolume, S, p.pulsevolume},
        {paramSawVolume, S, p.sawvolume},
        {paramSubOscVolume, S, p.suboscvolume},
        {paramSubOscMode, S, p.suboscmode},
        {paramNoiseVolume, S, p.noisevolume},
        {paramWhiteNoiseEnabled, B, p.whitenoiseenabled},
        {paramFilterCutoff, S, p.filtercutoff},
        {paramFilterResonance, S, p.filterresonance},
        {paramFilterEnvelopeValue, S, p.filterenvelopevalue},
        {paramFilterModulationValue, S, p.filtermodulationvalue},
        {paramFilterKeyboardValue, S, p.filterkeyboardvalue},
        {paramFilterEnvelopeValueFullRange, B, p.filterenvelopevaluefullrange},
        {paramFilterVolumeCorrection, B, p.filtervolumecorrection},
        {paramVcaMode, S, p.vcamode},
        {paramAdsrMode, S, p.adsrmode},
        {paramAdsrAttack, S, p.adsrattack},
        {paramAdsrDecay, S, p.adsrdecay},
        {paramAdsrSustain, S, p.adsrsustain},
        {paramAdsrRelease, S, p.adsrrelease},
        {paramAdsrDeclick, B, p.adsrdecklick},
        {paramControlBenderFilter, S, p.controlbenderfilter},
        {paramControlBenderDco, S, p.controlbenderdco},
        {paramControlBenderModulation, S, p.controlbendermodulation},
        {paramControlVelocityVolume, S, p.controlvelocityvolume},
        {paramControlVelocityEnvelope, S, p.controlvelocityenvelope},
        {paramArpSeqLock, B, p.arpseqlock},
        {paramArpSeqHold, B, p.arpseqhold},
        {paramFilter12dB, B, p.filter12db},
        {paramArpSeqSyncEnabled, B, p.arpseqsyncenabled},
        {paramArpSeqTempo, S, p.arpseqtempo},
        {paramArpSeqLength, S, p.arpseqlength},
        {paramArpSeqShuffle, S, p.arpseqshuffle},
        {paramArpEnabled, B, p.arpenabled},
        {paramArpMode, C, p.arpmode},
        {paramSeqEnabled, B, p.seqenabled},
        {paramResetSeq, B, p.resetseq},
        {paramSeqRecord, B, p.seqrecord},
        {paramSeqPauseRecord, B, p.seqpauserecord},
        {paramMainSyncMode, C, p.mainsyncmode},
        {paramNoiseFloor, B, p.noisefloor},
        {paramFmPulse, B, p.fmpulse},
        {paramFmSaw, B, p.fmsaw},
        {paramFmSubOsc, B, p.fmsubosc},
        {paramFmNoise, B, p.fmnoise},
        {paramFmIntensity, S, p.fmintensity},
        {paramMpeEnabled, B, p.mpeEnabled},
    };
}

// Counts what the host hears of the processor's parameters.
struct HostListener : juce::AudioProcessorListener
{
    // Index of every parameter change reported, in arrival order, with duplicates kept. The drag
    // test requires every entry to be one index, and the opening test requires the vector to stay
    // empty.
    std::vector<int> changed;
    // A button click or a fader drag should pair exactly one begin with one end.
    int begins = 0, ends = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        changed.push_back(index);
    }
    // Required override; changes to the processor as a whole are not counted.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
};

class BindingTest : public EditorTest
{
protected:
    // Dereferences the lookup without a check, so id must name a parameter that the processor's
    // parameter set holds.
    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        return *core->getParams().getParameter(id);
    }
    // Takes a normalised 0..1 value and goes through setValueNotifyingHost, so attachments and any
    // HostListener hear it as a change from the host side.
    void set(const juce::String& id, float normalised) { parameter(id).setValueNotifyingHost(normalised); }
};
} // namespace

TEST_F(BindingTest, BindingsAreTheControlTableInItsOrder)
{
    open();
    const auto expected = expectedBindings(panel());
    // A binding added to the panel but not to the table, or the reverse, fails here before the
    // indices below drift apart.
    ASSERT_EQ(expected.size(), (size_t)ZarnScalableComponent::numAttachments);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& made = panel().attachments[i];
        // ASSERT rather than EXPECT, because the checks below dereference the attachment.
        ASSERT_NE(made, nullptr) << i;
        EXPECT_EQ(&made->parameterId, &expected[i].id) << i << ": " << expected[i].id;
        EXPECT_EQ(made->kind, expected[i].kind) << expected[i].id;
        EXPECT_EQ(&made->control, &expected[i].control) << expected[i].id;
    }

    // The host parameters the panel leaves alone: no control, or bound elsewhere (the preset strip's
    // arrows bind the two stepping parameters themselves).
    std::set<juce::String> unbound;
    // Ids of all ranged host parameters. Each bound id is then struck off, and an erase that
    // returns 0 means a duplicate binding or an id the processor does not know.
    for (auto* p : core->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            unbound.insert(ranged->getParameterID());
    for (const auto& b : expected)
        EXPECT_EQ(unbound.erase(b.id), 1u) << b.id << " bound twice or not a host parameter";
    // What remains must be exactly this set, so a newly added parameter has to be either bound
    // above or listed here.
    EXPECT_EQ(unbound, (std::set<juce::String>{"modulation", "arpseqsyncmode", "loadsequencerpreset",
                                               "engineoff", "mtsEnabled", "presetup", "presetdown"}));
}

// For each kind, a change from the host side must reach the control with no user action.
TEST_F(BindingTest, EveryBoundControlFollowsItsParameter)
{
    open();
    for (const auto& b : expectedBindings(panel()))
    {
        SCOPED_TRACE(b.id.toStdString());
        switch (b.kind)
        {
        // Sliders hold the normalised value, so 0.3 set on the parameter reads back as 0.3 on the
        // control.
        case Kind::slider:
            set(b.id, 0.3f);
            EXPECT_NEAR(dynamic_cast<juce::Slider&>(b.control).getValue(), 0.3, 1e-6);
            set(b.id, 0.0f);
            EXPECT_NEAR(dynamic_cast<juce::Slider&>(b.control).getValue(), 0.0, 1e-6);
            break;
        // 0.49 must read off and 0.5 on. The closing 0 returns the parameter to off before the
        // loop moves on.
        case Kind::button:
            // On from 0.5.
            set(b.id, 0.49f);
            EXPECT_FALSE(dynamic_cast<juce::Button&>(b.control).getToggleState());
            set(b.id, 0.5f);
            EXPECT_TRUE(dynamic_cast<juce::Button&>(b.control).getToggleState());
            set(b.id, 0.0f);
            EXPECT_FALSE(dynamic_cast<juce::Button&>(b.control).getToggleState());
            break;
        // Only the top end is checked: 1.0 must select the last item by position, whatever its id.
        case Kind::comboBox:
            set(b.id, 1.0f);
            auto& box = dynamic_cast<juce::ComboBox&>(b.control);
            EXPECT_EQ(box.getSelectedItemIndex(), box.getNumItems() - 1);
            break;
        }
    }
}

TEST_F(BindingTest, KnobSwitchAndMenusWriteTheirParameters)
{
    open();
    auto& p = panel();

    // sendNotificationSync makes the attachment write the parameter before the check, without a
    // message loop being run.
    p.volume.setValue(0.8, juce::sendNotificationSync);
    EXPECT_NEAR(parameter(paramVolume).getValue(), 0.8f, 1e-6f);
    p.octavetranspose.setValue(1.0, juce::sendNotificationSync);
    EXPECT_NEAR(parameter(paramOctaveTranspose).getValue(), 1.0f, 1e-6f);

    // The arpeggiator menu works by item position: "AS PL" (id 7) is the fifth item and means 4.
    struct ArpCase
    {
        float plainValue;
        const char* shown;
        int id;
    };
    // The cases run out of order, so each set moves the menu. UP, at plain 0 with id 1, covers the
    // first position.
    for (const auto& c : {ArpCase{4.0f, "AS PL", 7}, ArpCase{5.0f, "AS PL R", 5}, ArpCase{6.0f, "RND", 6},
                          ArpCase{0.0f, "UP", 1}})
    {
        set(paramArpMode, parameter(paramArpMode).convertTo0to1(c.plainValue));
        EXPECT_EQ(p.arpmode.getText(), c.shown) << c.plainValue;
        EXPECT_EQ(p.arpmode.getSelectedId(), c.id) << c.plainValue;
    }
    // The reverse direction: choosing id 7 must store plain 4, the item's position, not its id.
    p.arpmode.setSelectedId(7, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(parameter(paramArpMode).convertFrom0to1(parameter(paramArpMode).getValue()), 4.0f);

    // Selecting by id 4 must write normalised 1.0 and show that item's text.
    p.mainsyncmode.setSelectedId(4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(parameter(paramMainSyncMode).getValue(), 1.0f);
    EXPECT_EQ(p.mainsyncmode.getText(), "EXT 16");
}

TEST_F(BindingTest, ButtonClickWritesOneOrZeroAsOneGesture)
{
    open();
    HostListener host;
    core->addListener(&host);
    // Each click is a full press, so the value goes 0 to 1 and back to 0. Over both clicks, begins
    // and ends must be two each, one gesture per click.
    EditorShell::click(panel().portamentolinear);
    EXPECT_FLOAT_EQ(parameter(paramPortamentoLinear).getValue(), 1.0f);
    EditorShell::click(panel().portamentolinear);
    EXPECT_FLOAT_EQ(parameter(paramPortamentoLinear).getValue(), 0.0f);
    EXPECT_EQ(host.begins, 2);
    EXPECT_EQ(host.ends, 2);
    // host is a local, so it must not stay registered once it goes out of scope.
    core->removeListener(&host);
}

TEST_F(BindingTest, DoubleClickReturnsEachKindToItsParameterDefault)
{
    open();
    auto& p = panel();
    struct Case
    {
        const char* name;
        juce::Slider& slider;
        double expected;
    };
    // Each value is the parameter's normalised default as the slider sees it, for example 1/6 for
    // the steps knob.
    const Case cases[] = {{"volume knob", p.volume, 0.5},
                          {"fine tune knob", p.masterfinetune, 0.5},
                          {"octave switch", p.octavetranspose, 0.6},
                          {"saw fader", p.sawvolume, 1.0},
                          {"steps knob", p.arpseqlength, 1.0 / 6.0},
                          {"range knob", p.dcorange, 0.3},
                          {"FM bar", p.fmintensity, 0.0}};
    for (const auto& c : cases)
    {
        // No expected default here is 0.9, so moving there first makes the return visible in every
        // case.
        c.slider.setValue(0.9, juce::sendNotificationSync);
        EXPECT_TRUE(c.slider.isDoubleClickReturnEnabled()) << c.name;
        EXPECT_NEAR(c.slider.getDoubleClickReturnValue(), c.expected, 1e-6) << c.name;
        // A double click as the framework delivers it.
        const auto at = juce::Point<float>(10.0f, 10.0f);
        c.slider.mouseDoubleClick(
            ControlsTest::mouseAt(c.slider, at, at, juce::ModifierKeys::leftButtonModifier, 2));
        EXPECT_NEAR(c.slider.getValue(), c.expected, 1e-6) << c.name;
    }
}

TEST_F(BindingTest, DragOnTheFaderIsOneGestureForTheHost)
{
    open();
    HostListener host;
    core->addListener(&host);
    auto& fader = panel().filterresonance;
    // Pressed 100 px down, the fader is dragged up in 12 px steps to 36 px. The release at y 64 is
    // the point of the last drag.
    const juce::Point<float> down{20.0f, 100.0f};
    fader.mouseDown(ControlsTest::mouseAt(fader, down));
    for (float dy : {12.0f, 24.0f, 36.0f})
        fader.mouseDrag(ControlsTest::mouseAt(fader, {20.0f, 100.0f - dy}, down));
    fader.mouseUp(ControlsTest::mouseAt(fader, {20.0f, 64.0f}, down));
    core->removeListener(&host);

    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);
    // A 36 px climb over a 90 px full range gives 0.4; the 0.02 tolerance allows for rounding.
    EXPECT_NEAR(parameter(paramFilterResonance).getValue(), 36.0f / 90.0f, 0.02f);
    const int index = core->getParams().getParameterIndex(paramFilterResonance);
    // Every change the host heard must be this one parameter: the drag must not spill into others.
    for (int changed : host.changed)
        EXPECT_EQ(changed, index);
}

TEST_F(BindingTest, OpeningTheEditorChangesNoParameter)
{
    // Stored states the panel's button groups would not allow a user to click together.
    for (const auto* id :
         {&paramPolymode, &paramArpEnabled, &paramSeqEnabled, &paramFmPulse, &paramFmSaw, &paramFmNoise})
        set(*id, 1.0f);
    set(paramFilterCutoff, 0.42f);
    set(paramArpMode, parameter(paramArpMode).convertTo0to1(4.0f));
    // Snapshot of every parameter, bound or not, to compare after the editor has been opened
    // twice.
    std::vector<float> before;
    for (auto* p : core->getParameters())
        before.push_back(p->getValue());

    HostListener host;
    core->addListener(&host);
    // Open, destroy and open again, so both building and tearing down the panel are checked for
    // writes.
    open();
    editor.reset();
    open();
    core->removeListener(&host);

    // Any notification counts, even one that writes back the same value.
    EXPECT_TRUE(host.changed.empty()) << host.changed.size() << " parameter changes reached the host";
    EXPECT_EQ(host.begins, 0);
    // Exact equality, since a round trip through a control could round the value.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(core->getParameters()[(int)i]->getValue(), before[i])
            << core->getParameters()[(int)i]->getName(40);
    // The controls show the stored states.
    EXPECT_TRUE(panel().polymode.getToggleState());
    EXPECT_TRUE(panel().arpenabled.getToggleState());
    EXPECT_TRUE(panel().fmsaw.getToggleState());
    EXPECT_NEAR(panel().filtercutoff.getValue(), 0.42, 1e-6);
    EXPECT_EQ(panel().arpmode.getText(), "AS PL");
}

TEST_F(BindingTest, ButtonGroupsAnswerTheUsersClicks)
{
    open();
    auto& p = panel();
    set(paramPolymode, 1.0f);
    // Enabling the sequencer must switch poly off, both in the parameter and on its button.
    EditorShell::click(p.seqenabled);
    EXPECT_FLOAT_EQ(parameter(paramSeqEnabled).getValue(), 1.0f);
    EXPECT_FLOAT_EQ(parameter(paramPolymode).getValue(), 0.0f);
    EXPECT_FALSE(p.polymode.getToggleState());

    EditorShell::click(p.fmsaw);
    // Only one FM source is on at a time: choosing sub osc turns saw back off.
    EditorShell::click(p.fmsubosc);
    EXPECT_FLOAT_EQ(parameter(paramFmSaw).getValue(), 0.0f);
    EXPECT_FLOAT_EQ(parameter(paramFmSubOsc).getValue(), 1.0f);
    // Clicking the lit source again leaves every source at 0.
    EditorShell::click(p.fmsubosc);
    for (const auto* id : {&paramFmPulse, &paramFmSaw, &paramFmSubOsc, &paramFmNoise})
        EXPECT_FLOAT_EQ(parameter(*id).getValue(), 0.0f) << *id;
}
