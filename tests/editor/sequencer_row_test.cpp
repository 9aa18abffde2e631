#include "SequencerTestSupport.h"

#include "look/ZarnButtonComponent.h"

using SequencerTest::Editor;

TEST(SequencerFrame, LaysOutArrowsAndSixteenCellsWithGaps)
{
    Editor e;
    EXPECT_EQ(e.frame->stepRow->getBounds(), juce::Rectangle<int>(20, 0, 548, 150));
    EXPECT_EQ(e.frame->pageLeftButton.getBounds(), juce::Rectangle<int>(0, 0, 20, 150));
    EXPECT_EQ(e.frame->pageRightButton.getBounds(), juce::Rectangle<int>(568, 0, 20, 150));
    EXPECT_EQ(e.frame->pageLeftButton.direction, 1);
    EXPECT_EQ(e.frame->pageRightButton.direction, 0);
    EXPECT_TRUE(e.frame->isOpaque());
    EXPECT_TRUE(e.row().isOpaque());

    for (int k = 0; k < 16; ++k)
    {
        EXPECT_EQ(e.cell(k).getBounds(), juce::Rectangle<int>(2 + 34 * k, 0, 33, 150)) << "cell " << k;
        EXPECT_EQ(e.boundIndex(k), k) << "cell " << k;
        EXPECT_EQ(e.cell(k).getParentComponent(), &e.row()) << "cell " << k;
        EXPECT_TRUE(e.cell(k).isVisible()) << "cell " << k;
    }
    EXPECT_EQ(e.row().page, 0);
}

TEST(SequencerFrame, OddWidthsSplitTheSparePixels)
{
    struct Case
    {
        int rowWidth, pitch, x0;
    };
    for (const auto& k : {Case{548, 34, 2}, Case{560, 35, 0}, Case{575, 35, 7}, Case{100, 6, 2}})
    {
        Editor e;
        e.frame->setSize(k.rowWidth + 40, 150);
        EXPECT_EQ(e.cell(0).getX(), k.x0) << "row width " << k.rowWidth;
        EXPECT_EQ(e.cell(15).getRight(), k.x0 + 16 * k.pitch - 1) << "row width " << k.rowWidth;
        EXPECT_EQ(e.cell(7).getWidth(), k.pitch - 1) << "row width " << k.rowWidth;
    }
}

TEST(SequencerFrame, CellsBeyondTheStepCountAreInactive)
{
    struct Case
    {
        int steps;
        int page;
        int firstInactiveCell; // 16: none
    };
    const Case cases[] = {
        {20, 0, 16}, {20, 1, 4},  {20, 2, 0}, {20, 5, 0}, {96, 0, 16}, {96, 5, 16},
        {1, 0, 1},   {16, 0, 16}, {16, 1, 0}, {17, 1, 1}, {95, 5, 15},
    };
    for (const auto& k : cases)
    {
        Editor e;
        e.store.numberOfSteps = k.steps;
        e.store.changed = true;
        e.row().timerCallback();
        for (int p = 0; p < k.page; ++p)
            e.pageRight();
        ASSERT_EQ(e.row().page, k.page);
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(e.cell(c).inactive, c >= k.firstInactiveCell)
                << k.steps << " steps, page " << k.page << ", cell " << c;
    }
}

TEST(SequencerFrame, StepCountChangesReachTheCellsAtTheNextTick)
{
    Editor e;
    e.store.setNumberOfSteps(8);
    e.row().timerCallback();
    EXPECT_FALSE(e.cell(7).inactive);
    EXPECT_TRUE(e.cell(8).inactive);
    EXPECT_FALSE(e.store.changed.load()) << "the row takes the flag";

    // Children of a dimmed cell are drawn see-through, and regain full opacity when it returns.
    EXPECT_NEAR(e.cell(8).valueBar.getAlpha(), 0.3f, 0.01f);
    e.store.setNumberOfSteps(96);
    e.row().timerCallback();
    EXPECT_FALSE(e.cell(8).inactive);
    EXPECT_EQ(e.cell(8).valueBar.getAlpha(), 1.0f);
}

TEST(SequencerFrame, ArrowsTurnOnePagePerPressAndStopAtTheEnds)
{
    Editor e;
    e.pageLeft();
    EXPECT_EQ(e.row().page, 0);
    EXPECT_EQ(e.boundIndex(0), 0);

    for (int expected = 1; expected <= 5; ++expected)
    {
        e.pageRight();
        EXPECT_EQ(e.row().page, expected);
        EXPECT_EQ(e.boundIndex(0), 16 * expected);
        EXPECT_EQ(e.boundIndex(15), 16 * expected + 15);
    }

    // At the last page the arrow still rebinds and re-reads the cells, so a step changed behind
    // the editor's back shows, but the page stays.
    e.store.getStep(95).noteoffset = 7;
    e.pageRight();
    EXPECT_EQ(e.row().page, 5);
    EXPECT_EQ(e.cell(15).noteOffsetLabel.getText(), "7");

    // A held arrow does not repeat: the press turns the page, the release does nothing.
    auto& left = e.frame->pageLeftButton;
    left.mouseDown(ControlsTest::mouseAt(left, {5.0f, 5.0f}));
    EXPECT_EQ(e.row().page, 4);
    for (int i = 0; i < 5; ++i)
        e.row().timerCallback();
    left.mouseUp(ControlsTest::mouseAt(left, {5.0f, 5.0f}));
    EXPECT_EQ(e.row().page, 4);
}

TEST(SequencerFrame, FollowsThePlayingStepAndHoldsAPageTheUserChose)
{
    Editor e;
    e.play(3);
    EXPECT_EQ(e.row().page, 0);

    // While the sequencer plays in page 0 the user pages to 4 and stays there.
    for (int i = 0; i < 4; ++i)
        e.pageRight();
    for (int s = 4; s <= 15; ++s)
        e.play(s);
    EXPECT_EQ(e.row().page, 4);

    // The playing step enters page 1: the row jumps there at the next tick.
    e.play(16);
    EXPECT_EQ(e.row().page, 1);
    EXPECT_EQ(e.boundIndex(0), 16);

    // Paging back to 4 holds until the playing step enters page 2.
    for (int i = 0; i < 3; ++i)
        e.pageRight();
    for (int s = 17; s <= 31; ++s)
        e.play(s);
    EXPECT_EQ(e.row().page, 4);
    e.play(32);
    EXPECT_EQ(e.row().page, 2);

    // Back to the start of the pattern.
    e.play(0);
    EXPECT_EQ(e.row().page, 0);
}

TEST(SequencerFrame, PlayingStepPositionsAtAndBeyondTheStore)
{
    struct Case
    {
        int currentStep;
        int page;
    };
    for (const auto& k : {Case{95, 5}, Case{96, 5}, Case{159, 5}, Case{160, 2}, Case{100000, 2}, Case{-3, 2}})
    {
        Editor e;
        e.pageRight();
        e.pageRight();
        ASSERT_EQ(e.row().page, 2);
        e.play(k.currentStep);
        EXPECT_EQ(e.row().page, k.page) << "playing step " << k.currentStep;
        for (int c = 0; c < 16; ++c)
            EXPECT_LT(e.boundIndex(c), 96) << "playing step " << k.currentStep;
    }
}

TEST(SequencerFrame, TheArrowsWinWhileTheSequencerStandsStill)
{
    Editor e;
    e.play(40);
    EXPECT_EQ(e.row().page, 2);
    e.pageLeft();
    e.pageLeft();
    e.row().timerCallback();
    EXPECT_EQ(e.row().page, 0);
    e.pageRight();
    e.pageRight();
    e.pageRight();
    e.row().timerCallback();
    EXPECT_EQ(e.row().page, 3);
}

TEST(SequencerFrame, HighlightsOnlyThePlayingStep)
{
    Editor e;
    e.play(5);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(e.cell(c).playing, c == 5) << "cell " << c;

    // Playing in another page while the user holds this one: nothing here is highlighted.
    e.play(6);
    e.pageRight();
    e.play(7);
    for (int c = 0; c < 16; ++c)
        EXPECT_FALSE(e.cell(c).playing) << "cell " << c;
}

TEST(SequencerFrame, StoreChangesShowAtTheNextTickEvenWhileHidden)
{
    // A preset loaded while the editor is not on screen (closed window, minimised host): the row
    // takes the changed flag at its tick, and the cells must show the new steps at once, not the
    // old ones until some later change.
    Editor e;
    e.frame->setVisible(false);
    ASSERT_FALSE(e.cell(3).isShowing());

    auto& step = e.store.getStep(3);
    step.noteoffset = -12;
    step.velocity = 0.25f;
    step.pause = true;
    e.store.changed = true;
    e.row().timerCallback();

    EXPECT_FALSE(e.store.changed.load());
    EXPECT_EQ(e.cell(3).noteOffsetLabel.getText(), "-12");
    EXPECT_NEAR(e.cell(3).valueBar.getValue(), 0.25, 1e-6);
    EXPECT_EQ(e.cell(3).stepMode, 3);

    // Shown again later: still the new values, with no further change needed.
    e.frame->setVisible(true);
    e.row().timerCallback();
    EXPECT_EQ(e.cell(3).noteOffsetLabel.getText(), "-12");
}

TEST(SequencerFrame, UnchangedStoreIsNotReReadUntilForced)
{
    Editor e;
    e.row().timerCallback();
    e.store.getStep(2).noteoffset = 5; // written without marking the store
    e.row().timerCallback();
    EXPECT_EQ(e.cell(2).noteOffsetLabel.getText(), "0");

    // A colour-theme change forces a re-read of all cells with the new colours.
    auto& look = SequencerTest::installTheme();
    const juce::Colour newText(0xff804020);
    look.setColour(ZarnSequencerStep::textColourId, newText);
    e.row().refreshData(true);
    EXPECT_EQ(e.cell(2).noteOffsetLabel.getText(), "5");
    EXPECT_EQ(e.cell(9).stepNumberLabel.findColour(juce::Label::textColourId), newText);
    look.setColour(ZarnSequencerStep::textColourId, SequencerTest::text);
}

TEST(SequencerFrame, EditNoteLengthToggleSwitchesEveryCell)
{
    Editor e;
    for (int c = 0; c < 16; ++c)
        e.store.getStep(c).length = 0.25f;
    e.store.changed = true;
    e.row().timerCallback();

    ZarnButtonComponent toggle;
    toggle.initialize("EDIT NOTE LENGTH", 0, false);
    struct Listener : juce::Button::Listener
    {
        ZarnSequencer* editor;
        void buttonClicked(juce::Button* b) override
        {
            applyEditNoteLengthToggle(*static_cast<ZarnButtonComponent*>(b), *editor);
        }
    } listener;
    listener.editor = e.frame.get();
    toggle.addListener(&listener);

    struct Expect
    {
        const char* caption;
        bool editLength;
        double bar;
        juce::Colour barColour;
    };
    const Expect afterClick[] = {
        {"EDIT VELOCITY", true, 0.5, SequencerTest::lengthBar},
        {"EDIT LENGTH", false, 0.5, SequencerTest::velocityBar},
        {"EDIT VELOCITY", true, 0.5, SequencerTest::lengthBar},
    };
    EXPECT_EQ(toggle.caption, "EDIT NOTE LENGTH");
    int click = 0;
    for (const auto& k : afterClick)
    {
        ++click;
        // A click on a toggling button: the framework flips the state and tells the listeners.
        toggle.setToggleState(!toggle.getToggleState(), juce::sendNotificationSync);
        EXPECT_EQ(toggle.caption, k.caption) << "click " << click;
        for (int c = 0; c < 16; ++c)
        {
            EXPECT_EQ(e.cell(c).editLength, k.editLength) << "click " << click << ", cell " << c;
            EXPECT_NEAR(e.cell(c).valueBar.getValue(), k.bar, 1e-6) << "click " << click << ", cell " << c;
            EXPECT_EQ(e.cell(c).valueBar.fillColour, k.barColour.getARGB()) << "click " << click;
        }
    }

    // In length mode a drag of the bar writes the length, on its quadratic scale.
    e.cell(4).valueBar.setValue(0.9, juce::sendNotificationSync);
    EXPECT_NEAR(e.store.getStep(4).length.load(), 0.81f, 1e-5);
    EXPECT_EQ(e.store.getStep(4).velocity.load(), 0.5f);
    toggle.removeListener(&listener);
}
