#include "SequencerTestSupport.h"

#include "editor/ZarnLoadSequencerPreset.h"

using SequencerTest::ScratchFolder;

TEST(SequencerLoad, TakesOnlyTheStepsOfTheChosenPreset)
{
    auto core = SequencerTest::makeCore();
    auto& steps = SequencerTest::stepsOf(*core);
    ScratchFolder scratch;

    // A preset file whose pattern differs from what the processor holds afterwards.
    steps.setNumberOfSteps(5);
    for (int j = 0; j < 5; ++j)
        steps.getStep(j).noteoffset = 10 + j;
    steps.getStep(2).pause = true;
    const auto preset = scratch.folder.getChildFile("Bassline.quendel");
    ASSERT_TRUE(preset.replaceWithText(core->getCurrentProgramStateInformationAsXml("Bassline")));

    core->setProgramNameInternal("Current Sound");
    core->setProgramFullPath("/somewhere/Current Sound.quendel");
    steps.resetSteps();
    steps.setNumberOfSteps(16);
    steps.changed = false;

    ZarnLoadSequencerPreset::loadChosenFile(*core, preset);

    EXPECT_EQ(steps.getNumberOfSteps(), 5);
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(steps.getStep(j).noteoffset.load(), 10 + j) << j;
    EXPECT_TRUE(steps.getStep(2).pause.load());
    EXPECT_TRUE(steps.changed.load()) << "the row re-reads its cells at the next tick";
    EXPECT_EQ(core->getProgramNameInternal(), "Current Sound");
    EXPECT_EQ(core->getProgramFullPath(), "/somewhere/Current Sound.quendel");
}

TEST(SequencerLoad, ACancelledDialogChangesNothing)
{
    auto core = SequencerTest::makeCore();
    auto& steps = SequencerTest::stepsOf(*core);
    steps.setNumberOfSteps(7);
    steps.getStep(0).noteoffset = 3;
    steps.changed = false;

    ZarnLoadSequencerPreset::loadChosenFile(*core, juce::File());

    EXPECT_EQ(steps.getNumberOfSteps(), 7);
    EXPECT_EQ(steps.getStep(0).noteoffset.load(), 3);
    EXPECT_FALSE(steps.changed.load());
}

TEST(SequencerLoad, ButtonIsMomentary)
{
    // Without a processor the press opens no dialog; the button itself still works as a push.
    ZarnLoadSequencerPreset load;
    load.initialize("LOAD", 1, false);
    ControlsTest::ClickRecorder clicks;
    load.addListener(&clicks);
    juce::Component& target = load;
    target.mouseDown(ControlsTest::mouseAt(load, {5.0f, 5.0f}));
    EXPECT_TRUE(load.getToggleState());
    target.mouseUp(ControlsTest::mouseAt(load, {5.0f, 5.0f}));
    EXPECT_FALSE(load.getToggleState());
    EXPECT_EQ(clicks.states, (std::vector<bool>{true, false}));
    load.removeListener(&clicks);
}
