#include "SequencerTestSupport.h"

#include "editor/MidiPatternWriter.h"
#include "editor/ZarnMidiExportUi.h"

using ControlsTest::mouseAt;
using SequencerTest::ScratchFolder;

namespace
{
// The drag-out box on a processor, writing into a scratch folder, with the desktop drag replaced
// by a recorder of the files it was handed.
struct ExportBox
{
    ExportBox()
    {
        SequencerTest::installTheme();
        box.core = core.get();
        box.exportFolder = scratch.folder;
        box.startExternalDrag = [this](const juce::File& f) { dragged.add(f); };
        box.setBounds(0, 0, 124, 28);
        auto& steps = SequencerTest::stepsOf(*core);
        steps.setNumberOfSteps(1);
        steps.getStep(0).reset();
    }

    // One gesture: a press, `moves` mouse moves with the button held, a release.
    void drag(int moves)
    {
        // The framework keeps a label's mouse handlers protected; events reach them through the
        // component, as the framework's own dispatch does.
        juce::Component& target = box;
        const juce::Point<float> press{20.0f, 10.0f};
        target.mouseDown(mouseAt(box, press));
        for (int i = 1; i <= moves; ++i)
            target.mouseDrag(
                mouseAt(box, press + juce::Point<float>(6.0f * (float)i, 3.0f * (float)i), press));
        target.mouseUp(
            mouseAt(box, press + juce::Point<float>(6.0f * (float)moves, 3.0f * (float)moves), press));
    }

    std::unique_ptr<ZarnCore> core = SequencerTest::makeCore();
    ScratchFolder scratch;
    juce::Array<juce::File> dragged;
    ZarnMidiExportUi box;
};
} // namespace

TEST(MidiExportDrag, OneFilePerPressWhateverTheNumberOfMoves)
{
    ExportBox e;
    e.drag(25);
    ASSERT_EQ(e.scratch.files().size(), 1);
    ASSERT_EQ(e.dragged.size(), 1);
    EXPECT_EQ(e.dragged[0], e.scratch.files()[0]);
    EXPECT_EQ(e.dragged[0].getSize(), 35) << "the file is complete when the drag starts";

    // Each new press writes a new file beside the earlier ones, which stay.
    e.drag(3);
    e.drag(1);
    EXPECT_EQ(e.scratch.files().size(), 3);
    ASSERT_EQ(e.dragged.size(), 3);
    EXPECT_NE(e.dragged[1], e.dragged[0]);
    EXPECT_TRUE(e.dragged[0].existsAsFile());

    // A press without a move exports nothing.
    e.drag(0);
    EXPECT_EQ(e.scratch.files().size(), 3);
    EXPECT_EQ(e.dragged.size(), 3);
}

TEST(MidiExportDrag, FileHoldsTheProcessorsPatternAtItsSpeed)
{
    ExportBox e;
    auto& steps = SequencerTest::stepsOf(*e.core);
    steps.setNumberOfSteps(3);
    for (int j = 0; j < 3; ++j)
    {
        steps.getStep(j).reset();
        steps.getStep(j).noteoffset = 3 * j;
    }
    steps.getStep(1).pause = true;
    steps.getStep(3).noteoffset = 9; // beyond the count
    auto& clock = SequencerTest::autoController(*e.core).getClock();
    clock.speedFactor = 2.0f;

    e.drag(2);
    ASSERT_EQ(e.dragged.size(), 1);
    juce::MemoryOutputStream expected;
    ASSERT_TRUE(MidiPatternWriter::writePattern(steps, 2.0f, expected));
    juce::MemoryBlock written;
    ASSERT_TRUE(e.dragged[0].loadFileAsData(written));
    EXPECT_EQ(written, expected.getMemoryBlock());

    juce::MidiFile parsed;
    juce::FileInputStream in(e.dragged[0]);
    ASSERT_TRUE(parsed.readFrom(in));
    std::vector<int> notes;
    for (const auto* ev : *parsed.getTrack(0))
        if (ev->message.isNoteOn())
            notes.push_back(ev->message.getNoteNumber());
    EXPECT_EQ(notes, (std::vector<int>{60, 66}));
    clock.speedFactor = 1.0f;
}

TEST(MidiExportDrag, NoDragWithoutACompleteFile)
{
    struct Case
    {
        const char* name;
        float speedFactor;
        bool folderWritable;
    };
    for (const auto& k : {Case{"speed factor 0", 0.0f, true}, Case{"negative speed factor", -2.0f, true},
                          Case{"folder cannot be written", 1.0f, false}})
    {
        ExportBox e;
        SequencerTest::autoController(*e.core).getClock().speedFactor = k.speedFactor;
        const auto blocker = e.scratch.folder.getChildFile("blocker");
        if (!k.folderWritable)
        {
            ASSERT_TRUE(blocker.create());
            e.box.exportFolder = blocker.getChildFile("sub");
        }
        e.drag(4);
        EXPECT_EQ(e.dragged.size(), 0) << k.name;
        EXPECT_EQ(e.scratch.files().size(), k.folderWritable ? 0 : 1) << k.name << ": only the blocker file";
    }
}

TEST(MidiExportDrag, ExportsFromInsideADragAndDropContainer)
{
    struct Panel : juce::Component, juce::DragAndDropContainer
    {
    } panel;
    ExportBox e;
    panel.addAndMakeVisible(e.box);
    ASSERT_EQ(juce::DragAndDropContainer::findParentDragContainerFor(&e.box), &panel);
    e.drag(3);
    EXPECT_EQ(e.dragged.size(), 1);
    panel.removeChildComponent(&e.box);
}

TEST(MidiExportDrag, PaintsItsCaptionOnABlendOfTheThemeColours)
{
    ExportBox e;
    const auto image = ImageHarness::paintComponent(e.box);
    const auto fill = SequencerTest::panel.interpolatedWith(SequencerTest::foreground, 0.3f);
    EXPECT_TRUE(ControlsTest::near(ImageHarness::pixelAt(image, 4, 14), fill));
    // The rounded corner leaves the very corner pixel (nearly) clear.
    EXPECT_LT(ImageHarness::pixelAt(image, 0, 0).getAlpha(), 128);
    // The caption is drawn in the foreground colour across the middle of the box.
    const int captionPixels = ImageHarness::countPixels(
        image, [](juce::Colour c) { return ControlsTest::near(c, SequencerTest::foreground, 24); });
    EXPECT_GT(captionPixels, 60);
    SequencerTest::saveForViewing(image, "midi-export-box");
}
