// The "LOAD" button, run against a stand-in "zenity" on PATH that answers the file dialog with
// what the test wrote for it (and cancels when nothing was written).

#include "SequencerTestSupport.h"

#include "editor/ZarnLoadSequencerPreset.h"
#include "processor/ZarnProperties.h"

#include <cstdlib>

using SequencerTest::ScratchFolder;

namespace
{
// JUCE looks for its dialog program once per process, at the first dialog: PATH must lead to the
// stand-in before any test of this binary runs.
class StandInDialogProgram : public ::testing::Environment
{
public:
    void SetUp() override
    {
        bin = std::make_unique<ScratchFolder>();
        const auto script = bin->folder.getChildFile("zenity");
        script.replaceWithText("#!/bin/sh\n"
                               "reply=\"$QUENDEL_SEQ_DIALOG_REPLY\"\n"
                               "[ -n \"$reply\" ] || exit 1\n"
                               "printf '%s\\n' \"$@\" > \"$reply.args\"\n"
                               "cat \"$reply\" 2>/dev/null\n"
                               "echo > \"$reply.done\"\n",
                               false, false, "\n");
        ASSERT_TRUE(script.setExecutePermission(true));
        const auto path = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin");
        setenv("PATH", (bin->folder.getFullPathName() + ":" + path).toRawUTF8(), 1);
        unsetenv("KDE_FULL_SESSION");
    }
    void TearDown() override { bin.reset(); }

private:
    std::unique_ptr<ScratchFolder> bin;
};

[[maybe_unused]] auto* const standInDialogProgram =
    ::testing::AddGlobalTestEnvironment(new StandInDialogProgram);

// The processor with its preset folder in a scratch folder, a preset file there whose pattern
// differs from the processor's, and the LOAD button on the processor.
struct LoadButton
{
    LoadButton()
    {
        core->getProperties().setProperty("specialPresetsDirectory", presets.folder.getFullPathName());
        auto& steps = SequencerTest::stepsOf(*core);
        steps.setNumberOfSteps(5);
        for (int j = 0; j < 5; ++j)
            steps.getStep(j).noteoffset = 10 + j;
        steps.getStep(2).pause = true;
        preset.replaceWithText(core->getCurrentProgramStateInformationAsXml("Bassline"));

        core->setProgramNameInternal("Current Sound");
        core->setProgramFullPath("/somewhere/Current Sound.quendel");
        steps.resetSteps();
        steps.setNumberOfSteps(16);
        steps.changed = false;

        button.initialize("LOAD", 1, false);
        button.core = core.get();
        setenv("QUENDEL_SEQ_DIALOG_REPLY", reply.getFullPathName().toRawUTF8(), 1);
    }
    ~LoadButton()
    {
        button.presetDialogs.fileChooser.reset();
        unsetenv("QUENDEL_SEQ_DIALOG_REPLY");
    }

    // A press and release of the button, then the dialog's answer.
    void pressAndAnswer(const juce::String& answer)
    {
        reply.replaceWithText(answer + "\n", false, false, "\n");
        juce::Component& target = button;
        target.mouseDown(ControlsTest::mouseAt(button, {5.0f, 5.0f}));
        EXPECT_TRUE(button.getToggleState());
        target.mouseUp(ControlsTest::mouseAt(button, {5.0f, 5.0f}));
        EXPECT_FALSE(button.getToggleState());
        // The chooser looks for its program's end every 100 ms; the wait is a hang guard only.
        ASSERT_TRUE(SequencerTest::pumpUntil([this] { return reply.getSiblingFile("reply.done").exists(); }));
        SequencerTest::pumpFor(400);
    }

    std::unique_ptr<ZarnCore> core = SequencerTest::makeCore();
    ScratchFolder presets;
    ScratchFolder record;
    juce::File preset = presets.folder.getChildFile("Bassline.quendel");
    juce::File reply = record.folder.getChildFile("reply");
    ZarnLoadSequencerPreset button;
};
} // namespace

TEST(SequencerLoad, PressTakesOnlyTheStepsOfTheChosenPreset)
{
    LoadButton b;
    b.pressAndAnswer(b.preset.getFullPathName());

    const auto args =
        juce::StringArray::fromLines(b.reply.getSiblingFile("reply.args").loadFileAsString().trimEnd());
    EXPECT_TRUE(args.contains("--title=Please choose a valid preset."));
    EXPECT_TRUE(args.contains("--file-filter=*.quendel"));

    auto& steps = SequencerTest::stepsOf(*b.core);
    EXPECT_EQ(steps.getNumberOfSteps(), 5);
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(steps.getStep(j).noteoffset.load(), 10 + j) << j;
    EXPECT_TRUE(steps.getStep(2).pause.load());
    EXPECT_TRUE(steps.changed.load()) << "the row re-reads its cells at the next tick";
    EXPECT_EQ(b.core->getProgramNameInternal(), "Current Sound");
    EXPECT_EQ(b.core->getProgramFullPath(), "/somewhere/Current Sound.quendel");
}

TEST(SequencerLoad, ACancelledDialogChangesNothing)
{
    LoadButton b;
    auto& steps = SequencerTest::stepsOf(*b.core);
    steps.getStep(0).noteoffset = 3;
    b.pressAndAnswer({});
    EXPECT_EQ(steps.getNumberOfSteps(), 16);
    EXPECT_EQ(steps.getStep(0).noteoffset.load(), 3);
    EXPECT_FALSE(steps.changed.load());
}
