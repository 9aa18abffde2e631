// What the panel does by itself: value labels and the tuning status it polls from the processor,
// the exclusive button groups, and undo and redo of parameter gestures.

#include "EditorShellSupport.h"
#include "SequencerTestSupport.h"

#include "editor/TuningStatus.h"
#include "engine/MtsClient.h"
#include "engine/ParamHelper.h"
#include "engine/SynthEngine.h"
#include "processor/Params.h"

using EditorShell::EditorTest;

namespace
{
// Returns the engine's ParamHelper by dereferencing `paramHelper`. The tuning tests write
// `mtsActive`, the tuning name and the unread file on it directly, and the panel picks them up at
// its next `timerCallback`.
ParamHelper& helperOf(ZarnCore& core)
{
    return *core.getSynthEngine().paramHelper;
}

float parameterValue(ZarnCore& core, const juce::String& id)
{
    return core.getParams().getParameter(id)->getValue();
}

// A press and release of a momentary button (icons, COLOR): the framework's own click path.
void press(juce::Component& button)
{
    EditorShell::click(button);
}

// Clears the stand-in master however a test ends.
struct InjectedMaster
{
    // Sends a 128-entry zeroed retuning table under the given scale name through `MtsTestHook`.
    // Only the scale name is ever checked against the status text here.
    explicit InjectedMaster(const char* scaleName)
    {
        std::array<double, 128> flat{};
        MtsTestHook::injectRetuning(flat, scaleName);
    }
    // Clearing in the destructor keeps a master from one case out of the next loop iteration or
    // the next test, even when an assertion ends the test early.
    ~InjectedMaster() { MtsTestHook::clear(); }
};
} // namespace

//==============================================================================
TEST_F(EditorTest, StepCountLabelFollowsTheStore)
{
    open();
    auto& p = panel();
    auto& steps = SequencerTest::stepsOf(*core);
    for (const auto& [count, text] :
         {std::pair<int, const char*>{1, "1 Steps"}, {16, "16 Steps"}, {96, "96 Steps"}})
    {
        // The count goes straight into the store, and the label only catches up on
        // `timerCallback`, which the test calls itself. The cases show there is no singular form:
        // 1 gives "1 Steps".
        steps.numberOfSteps = count;
        p.timerCallback();
        EXPECT_EQ(p.arpStepsLabel.getText(), text) << count << " steps";
    }
}

TEST_F(EditorTest, FineTuneLabelReadsTheKnobAsMinusOneToOne)
{
    open();
    auto& p = panel();
    // The label maps the 0..1 knob to -1..1 as 2·knob−1 with two decimals: 0.75 gives 0.50. 0.4999
    // gives −0.0002, which must print as "0.00", not "-0.00".
    struct Case
    {
        double knob;
        const char* text;
    };
    for (const auto& k :
         {Case{0.0, "-1.00"}, Case{0.5, "0.00"}, Case{1.0, "1.00"}, Case{0.75, "0.50"}, Case{0.4999, "0.00"}})
    {
        // Moving the knob refreshes the label at once...
        p.fineTuneLabel.setText("?", juce::dontSendNotification);
        // Synchronous notification runs the slider's change callback before the check, so the
        // first expectation proves the label is set by the knob itself and not only by the timer.
        p.masterfinetune.setValue(k.knob, juce::sendNotificationSync);
        EXPECT_EQ(p.fineTuneLabel.getText(), k.text) << "knob at " << k.knob;
        // ...and the timer keeps it so.
        p.fineTuneLabel.setText("?", juce::dontSendNotification);
        p.timerCallback();
        EXPECT_EQ(p.fineTuneLabel.getText(), k.text) << "knob at " << k.knob << ", after a tick";
    }
}

TEST_F(EditorTest, RateLabelsShowTheEnginesTexts)
{
    open();
    auto& p = panel();
    auto& params = core->getParams();

    // The labels copy the engine's texts verbatim: a division string as given, and a number as
    // written by the text object, here with two decimals.
    params.lfoRateText.setDivision("1/8T");
    params.arpSeqRateText.setNumber(3.25);
    p.timerCallback();
    EXPECT_EQ(p.lfoRateLabel.getText(), "1/8T");
    EXPECT_EQ(p.arpRateLabel.getText(), "3.25");

    // The sync toggles refresh their rate label without waiting for the timer.
    // (switching sync makes the engine write a new text at once).
    p.lfoRateLabel.setText("?", juce::dontSendNotification);
    p.arpRateLabel.setText("?", juce::dontSendNotification);
    EditorShell::click(p.lfosync);
    // Compared against whatever text the engine now holds, not a fixed string, because toggling
    // sync makes the engine write a different text.
    EXPECT_EQ(p.lfoRateLabel.getText(), params.lfoRateText.getText());
    EXPECT_EQ(p.arpRateLabel.getText(), "?") << "only the LFO label belongs to the LFO sync";
    EditorShell::click(p.arpseqsyncenabled);
    EXPECT_EQ(p.arpRateLabel.getText(), params.arpSeqRateText.getText());
}

//==============================================================================
TEST_F(EditorTest, TuningStatusLine)
{
    open();
    auto& p = panel();
    auto& helper = helperOf(*core);
    // The expectations assume no master library is present. With one loaded, the "not connected"
    // cases would depend on it.
    ASSERT_FALSE(MtsClient::isMasterLibraryLoaded()) << "a real master library would decide these cases";

    struct Case
    {
        const char* what;
        bool mts;
        const char* tuningName;
        const char* injectedScale; // null: no master
        const char* expected;
        const char* unreadFile = ""; // a tuning file that could not be read after the tuning was set
    };
    const Case cases[] = {
        {"no tuning", false, "", nullptr, "Microtuning Disabled"},
        {"a named tuning", false, "Werckmeister III.tun", nullptr, "Werckmeister III.tun"},
        {"MTS on, no master", true, "Werckmeister III.tun", nullptr, "MTS server not connected!"},
        {"MTS on, injected master", true, "", "Pythagorean", "MTS server connected: Pythagorean"},
        {"MTS on, master without a scale name", true, "", "", "MTS server connected: "},
        {"MTS off, master present", false, "", "Pythagorean", "Microtuning Disabled"},
        {"an unread file after a tuning", false, "Werckmeister III.tun", nullptr,
         "Could not read pipe.tun; Werckmeister III.tun", "pipe.tun"},
        {"an unread file, no tuning", false, "", nullptr, "Could not read pipe.tun; Microtuning Disabled",
         "pipe.tun"},
        {"an unread file under MTS", true, "", nullptr, "MTS server not connected!", "pipe.tun"},
    };
    for (const auto& k : cases)
    {
        // All three helper fields are written on every iteration, so no setting from the previous
        // case carries over.
        helper.mtsActive = k.mts;
        helper.setTuningName(k.tuningName);
        helper.setUnreadTuningFile(k.unreadFile);
        // Declared inside the loop so its destructor clears the injected master at the end of each
        // iteration, before the next case is set up.
        std::unique_ptr<InjectedMaster> master;
        if (k.injectedScale != nullptr)
            master = std::make_unique<InjectedMaster>(k.injectedScale);
        p.timerCallback();
        EXPECT_EQ(p.tuningStatusLabel.getText(), k.expected) << k.what;
    }
}

// Even with a master injected, passing a null second argument under MTS yields "not connected".
// With MTS off, the tuning name passes through unchanged.
TEST(TuningStatusText, WithoutAClientTheMasterIsNotConnected)
{
    InjectedMaster master("Pythagorean"); // would answer any client
    EXPECT_EQ(TuningStatus::text(true, nullptr, "x.tun"), "MTS server not connected!");
    EXPECT_EQ(TuningStatus::text(false, nullptr, "x.tun"), "x.tun");
}

// Null and empty input both give an empty name. Valid UTF-8 is decoded, and other bytes are read
// one character per byte. The input is capped at 256 bytes: 300 'a' become 256 'a'. A multi-byte
// character cut by the cap is dropped whole, leaving 255 'b'.
TEST(TuningStatusText, ScaleNameBytes)
{
    const std::string longAscii(300, 'a');
    // 255 ASCII bytes, then a two-byte character cut in half by the 256-byte limit.
    const std::string splitAtLimit = std::string(255, 'b') + "\xc3\xa4" + "tail";
    struct Case
    {
        const char* what;
        const char* bytes;
        juce::String expected;
    };
    const Case cases[] = {
        {"missing", nullptr, ""},
        {"empty", "", ""},
        {"ASCII", "12-TET", "12-TET"},
        {"UTF-8", "Ptolem\xc3\xa4isch \xe2\x80\x93 5-limit",
         juce::String(juce::CharPointer_UTF8("Ptolem\xc3\xa4isch \xe2\x80\x93 5-limit"))},
        {"not UTF-8: Latin-1 bytes", "Ptolem\xe4isch", "Ptolem" + juce::String::charToString(0xe4) + "isch"},
        {"cut at the limit", longAscii.c_str(), juce::String(std::string(256, 'a'))},
        {"character split by the limit", splitAtLimit.c_str(), juce::String(std::string(255, 'b'))},
    };
    for (const auto& k : cases)
        EXPECT_EQ(TuningStatus::scaleNameFromBytes(k.bytes), k.expected) << k.what;
}

//==============================================================================
// Clicking one member of a group on switches the others off through their parameters; members
// already off hear nothing.
TEST_F(EditorTest, ExclusiveButtonGroups)
{
    open();
    auto& p = panel();

    // Pairs each button with its parameter id, so the loops below can check toggle state and
    // parameter value together.
    const auto member = [](ImageToggleButton& button, const juce::String& id)
    { return std::make_pair(&button, id); };

    // The mode group: sequencer against poly and arpeggiator.
    {
        // Poly is switched on with synchronous notification so its parameter already reads 1
        // before the sequencer click has to switch it off.
        p.polymode.setToggleState(true, juce::sendNotificationSync);
        ASSERT_EQ(parameterValue(*core, paramPolymode), 1.0f);
        ASSERT_FALSE(p.arpenabled.getToggleState());
        // The recorder is attached only around the sequencer click, so it sees exactly what that
        // click sends to the arpeggiator, which is already off.
        ControlsTest::ClickRecorder arpClicks;
        p.arpenabled.addListener(&arpClicks);
        EditorShell::click(p.seqenabled);
        p.arpenabled.removeListener(&arpClicks);
        EXPECT_TRUE(p.seqenabled.getToggleState());
        EXPECT_EQ(parameterValue(*core, paramSeqEnabled), 1.0f);
        EXPECT_FALSE(p.polymode.getToggleState());
        EXPECT_EQ(parameterValue(*core, paramPolymode), 0.0f) << "switched off through its parameter";
        EXPECT_TRUE(arpClicks.states.empty()) << "the arpeggiator was off and must hear nothing";
        EXPECT_EQ(arpClicks.stateChanges, 0);

        // Switching the arpeggiator on turns the sequencer off through its parameter, and poly
        // stays off.
        EditorShell::click(p.arpenabled);
        EXPECT_TRUE(p.arpenabled.getToggleState());
        EXPECT_FALSE(p.seqenabled.getToggleState());
        EXPECT_EQ(parameterValue(*core, paramSeqEnabled), 0.0f);
        EXPECT_FALSE(p.polymode.getToggleState());

        // A second click on the active member switches it off without turning any other member
        // back on.
        EditorShell::click(p.arpenabled);
        EXPECT_FALSE(p.arpenabled.getToggleState()) << "all three may be off";
        EXPECT_FALSE(p.seqenabled.getToggleState());
        EXPECT_FALSE(p.polymode.getToggleState());
    }

    // The filter-FM sources.
    const std::vector<std::pair<ImageToggleButton*, juce::String>> fm = {
        member(p.fmsaw, paramFmSaw), member(p.fmpulse, paramFmPulse), member(p.fmsubosc, paramFmSubOsc),
        member(p.fmnoise, paramFmNoise)};
    // Clears every source so that saw is the only one on before the listeners are attached.
    for (auto& [button, id] : fm)
        button->setToggleState(false, juce::sendNotificationSync);
    p.fmsaw.setToggleState(true, juce::sendNotificationSync);

    // One recorder per button, indexed like `fm`: 0 saw, 1 pulse, 2 sub-oscillator, 3 noise.
    std::vector<std::unique_ptr<ControlsTest::ClickRecorder>> recorders;
    for (auto& [button, id] : fm)
    {
        recorders.push_back(std::make_unique<ControlsTest::ClickRecorder>());
        button->addListener(recorders.back().get());
    }
    EditorShell::click(p.fmsubosc);
    const std::vector<bool> afterFirst = {false, false, true, false};
    for (size_t i = 0; i < fm.size(); ++i)
    {
        EXPECT_EQ(fm[i].first->getToggleState(), afterFirst[i]) << fm[i].second;
        EXPECT_EQ(parameterValue(*core, fm[i].second), afterFirst[i] ? 1.0f : 0.0f) << fm[i].second;
    }
    EXPECT_TRUE(recorders[1]->states.empty()) << "pulse was off: nothing reaches it";
    EXPECT_TRUE(recorders[3]->states.empty()) << "noise was off: nothing reaches it";
    // Saw was the only member on, so it alone receives a state change, exactly one, to off.
    EXPECT_EQ(recorders[0]->states, std::vector<bool>{false}) << "saw is switched off once";

    EditorShell::click(p.fmsubosc);
    for (size_t i = 0; i < fm.size(); ++i)
        EXPECT_FALSE(fm[i].first->getToggleState()) << fm[i].second << ": turning one off leaves all off";
    // The listeners come off before the recorders are destroyed at the end of the test, so the
    // buttons keep no pointers to freed recorders.
    for (size_t i = 0; i < fm.size(); ++i)
        fm[i].first->removeListener(recorders[i].get());
}

//==============================================================================
TEST_F(EditorTest, UndoAndRedoOfACutoffGesture)
{
    open();
    auto& p = panel();
    auto& cutoff = p.filtercutoff;
    p.timerCallback(); // whatever happened before is a step of its own
    const float before = parameterValue(*core, paramFilterCutoff);

    // A drag on the fader, in several moves, as one gesture.
    const juce::Point<float> start(12.0f, 60.0f);
    // The drag is fed straight to the fader's mouse handlers: a press, three moves 10, 20 and 30
    // px below the start, and a release at the last point.
    cutoff.mouseDown(ControlsTest::mouseAt(cutoff, start));
    for (float dy : {10.0f, 20.0f, 30.0f})
    {
        cutoff.mouseDrag(ControlsTest::mouseAt(cutoff, start.translated(0.0f, dy), start));
        p.timerCallback(); // a tick during the drag does not cut it in two
    }
    cutoff.mouseUp(ControlsTest::mouseAt(cutoff, start.translated(0.0f, 30.0f), start));
    p.timerCallback();
    const float after = parameterValue(*core, paramFilterCutoff);
    // Stops here if the drag left the value unchanged, since the undo and redo checks would then
    // prove nothing.
    ASSERT_NE(after, before) << "the drag moved the cutoff";

    press(*p.undoButton);
    EXPECT_EQ(parameterValue(*core, paramFilterCutoff), before) << "one undo reverts the whole gesture";
    // The fader value is in the parameter's own range, so the restored normalised value is
    // converted before comparing, within 1e-3.
    EXPECT_NEAR(cutoff.getValue(), core->getParams().getParameter(paramFilterCutoff)->convertFrom0to1(before),
                1e-3)
        << "the fader follows";

    press(*p.redoButton);
    EXPECT_EQ(parameterValue(*core, paramFilterCutoff), after) << "redo restores it";

    // Nothing left to redo: another press changes nothing.
    press(*p.redoButton);
    // Redo has no further step, so the normalised value still equals the gesture's result.
    EXPECT_EQ(parameterValue(*core, paramFilterCutoff), after);
}
