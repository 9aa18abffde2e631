/*
 * Checks the step editor as the panel hosts it: its placement and that of the LOAD, MIDI-export
 * and note-length controls beneath it. It also checks that its step row works on the processor's
 * own step store, that the note-length toggle switches every cell between velocity and length,
 * that each colour theme reaches the cells during the click, and how the painted panel looks. Each
 * test opens the editor through `EditorTest` and drives the row by calling its `timerCallback`
 * directly, which copies the store's values into the cells.
 */
#include "EditorShellSupport.h"
#include "SequencerTestSupport.h"

#include "editor/ZarnLoadSequencerPreset.h"
#include "editor/ZarnMidiExportUi.h"

using EditorShell::EditorTest;

TEST_F(EditorTest, PanelHoldsTheStepEditorOnTheProcessorsStore)
{
    open();
    auto& p = panel();
    ASSERT_NE(p.sequencerEditor, nullptr);
    EXPECT_EQ(p.sequencerEditor->getParentComponent(), &p);
    EXPECT_TRUE(p.sequencerEditor->isVisible());
    // The editor spans x 568 to 1156. The note-length button starts at its left edge, and the
    // export label (1032+124=1156) ends at its right edge, with LOAD at 968..1028 just before it.
    EXPECT_EQ(p.sequencerEditor->getBounds(), juce::Rectangle<int>(568, 325, 588, 150));
    EXPECT_EQ(p.loadSequencerButton.getBounds(), juce::Rectangle<int>(968, 481, 60, 28));
    EXPECT_EQ(p.midiExportLabel.getBounds(), juce::Rectangle<int>(1032, 481, 124, 28));
    EXPECT_EQ(p.editNoteLengthButton.getBounds(), juce::Rectangle<int>(568, 481, 124, 28));
    EXPECT_EQ(p.loadSequencerButton.core, core.get());
    EXPECT_EQ(p.midiExportLabel.core, core.get());
    EXPECT_EQ(p.loadSequencerButton.caption, "LOAD");
    EXPECT_EQ(p.editNoteLengthButton.caption, "EDIT NOTE LENGTH");
    // The panel itself is the drag container for the export label, so a drag started there is
    // handled by the panel.
    EXPECT_EQ(juce::DragAndDropContainer::findParentDragContainerFor(&p.midiExportLabel),
              static_cast<juce::DragAndDropContainer*>(&p));

    // The cells edit the processor's own steps, and the first tick re-reads them all.
    auto& steps = SequencerTest::stepsOf(*core);
    auto& row = *p.sequencerEditor->stepRow;
    EXPECT_EQ(row.stepController, &steps);
    steps.getStep(3).noteoffset = -7;
    EXPECT_TRUE(steps.changed.load()) << "set when the panel was set up";
    row.timerCallback();
    EXPECT_EQ(row.cells[3].noteOffsetLabel.getText(), "-7");
    // A note slider at its top position writes an offset of 48 into the store through the slider
    // callback.
    row.cells[5].noteSlider.setValue(1.0, juce::sendNotificationSync);
    EXPECT_EQ(steps.getStep(5).noteoffset.load(), 48);
}

TEST_F(EditorTest, EditNoteLengthButtonSwitchesTheCells)
{
    open();
    auto& p = panel();
    auto& row = *p.sequencerEditor->stepRow;
    auto& steps = SequencerTest::stepsOf(*core);
    // Length and velocity get distinct values so the bar shows which one it edits. Velocity 0.9 is
    // shown directly, and length 0.25 is shown as 0.5.
    steps.getStep(0).length = 0.25f;
    steps.getStep(0).velocity = 0.9f;
    steps.changed = true;
    row.timerCallback();
    EXPECT_NEAR(row.cells[0].valueBar.getValue(), 0.9, 1e-6);

    struct Expect
    {
        const char* caption;
        bool editLength;
        double bar;
    };
    int click = 0;
    for (const auto& k : {Expect{"EDIT VELOCITY", true, 0.5}, Expect{"EDIT LENGTH", false, 0.9}})
    {
        ++click;
        // The toggle is flipped by setting its state with synchronous notification rather than
        // clicking, so the caption and the cells change before the checks.
        p.editNoteLengthButton.setToggleState(!p.editNoteLengthButton.getToggleState(),
                                              juce::sendNotificationSync);
        EXPECT_EQ(p.editNoteLengthButton.caption, k.caption) << "click " << click;
        for (auto& cell : row.cells)
            EXPECT_EQ(cell.editLength, k.editLength) << "click " << click;
        EXPECT_NEAR(row.cells[0].valueBar.getValue(), k.bar, 1e-6) << "click " << click;
    }
}

TEST_F(EditorTest, ColourThemeReachesTheCellsAtOnce)
{
    open();
    auto& p = panel();
    auto& row = *p.sequencerEditor->stepRow;
    row.timerCallback();
    auto* look = ZarnLookAndFeel::singletonHolder.get();
    // One click per theme, so every theme is visited. After each click, the cells must already
    // match the look-and-feel colours, with no tick in between.
    for (int press = 0; press < ZarnScalableComponent::numThemes; ++press)
    {
        EditorShell::click(p.colorButton);
        const auto text = look->findColour(ZarnSequencerStep::textColourId);
        const auto bar = look->findColour(ZarnSequencerStep::velocityBarColourId);
        EXPECT_EQ(row.cells[7].stepNumberLabel.findColour(juce::Label::textColourId), text)
            << "theme " << p.colourTheme;
        EXPECT_EQ(row.cells[7].valueBar.fillColour, bar.getARGB()) << "theme " << p.colourTheme;
    }
}

TEST_F(EditorTest, StepEditorOnThePanelPicture)
{
    open();
    auto& p = panel();
    auto& steps = SequencerTest::stepsOf(*core);
    steps.setNumberOfSteps(12);
    for (int j = 0; j < 16; ++j)
    {
        ZarnSequencerStep::applyStepMode(steps.getStep(j), j % 4);
        steps.getStep(j).noteoffset = (j - 6) * 3;
        steps.getStep(j).velocity = (float)(j + 1) / 16.0f;
    }
    steps.changed = true;
    steps.currentStep = 4;
    p.sequencerEditor->stepRow->timerCallback();

    const auto image = ImageHarness::paintComponent(p, 2.0f);
    // Painted at scale 2, so every panel coordinate is doubled. The clip covers the editor at
    // 568,325 with room around it.
    const auto area = image.getClippedImage({2 * 540, 2 * 300, 2 * 640, 2 * 220});
    SequencerTest::saveForViewing(area, "panel-sequencer");

    // The row shows the theme's panel colour in the 2-pixel margin before its first cell.
    const auto panelColour = p.findColour(ZarnLookAndFeel::panelColourId);
    // The row sits 20 px into the editor (568+20=588), and its first cell starts at 590. Pixel
    // 2·588+1 falls in that margin.
    EXPECT_TRUE(ControlsTest::near(ImageHarness::pixelAt(image, 2 * 588 + 1, 2 * 400), panelColour, 4));
    // The playing step's number row (step 5, cell 4) carries the highlight, the others do not.
    const auto numberRow = [&](int cell)
    { return ImageHarness::pixelAt(image, 2 * (590 + 34 * cell) + 4, 6 + 2 * 325); };
    // `currentStep` 4 is cell 4, so only that number row differs from its neighbours, while cells
    // 3 and 5 match each other.
    EXPECT_FALSE(ControlsTest::near(numberRow(4), numberRow(3), 8));
    EXPECT_TRUE(ControlsTest::near(numberRow(3), numberRow(5), 2));
}
