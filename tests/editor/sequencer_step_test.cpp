/*
 * Tests one sequencer step cell (ZarnSequencerStep) bound to one step of a
 * SequencerStepController, and the static menu actions that rewrite that store. The local Cell
 * helper builds a store, a broadcaster and a cell, binds the cell to a step and sizes it as in the
 * row. Each test then edits through the note slider, the value bar, glyph-row clicks or a menu id,
 * and reads the step back. The tests rely on the store holding steps 0..95 whatever numberOfSteps
 * says. Whether store.changed ends up set separates whole-store edits, which mark it, from
 * single-step edits, which leave it clear.
 */
#include "SequencerTestSupport.h"

#include <map>
#include <set>

using ControlsTest::mouseAt;
using SequencerTest::StepValues;

namespace
{
// One cell on a bare store, sized as in the row, bound to step `index`.
struct Cell
{
    // The theme is installed before initialize so the cell picks up its colours. The cell gets its
    // store before bind reads a step through refreshData. changed is cleared last, so every test
    // starts from an unmarked store.
    explicit Cell(int index = 0)
    {
        SequencerTest::installTheme();
        cell.initialize(&broadcaster, &store);
        bind(index);
        // 33 by 150 is the size each cell gets in the row's default layout, so the child bounds
        // checked below are the ones seen on screen.
        cell.setBounds(0, 0, 33, 150);
        cell.setVisible(true);
        store.changed = false;
    }
    // Rebinding only moves the step pointer. The refreshData call is what loads the labels, the
    // sliders and the step mode from the new step.
    void bind(int index)
    {
        cell.step = &store.getStep(index);
        cell.refreshData();
    }
    SequencerStep& step() { return *cell.step; }
    // y = 30 lies below the step number row (0..20) and above the value bar (45..73). That is the
    // band the step-mode tests treat as the glyph row.
    void clickGlyphRow() { cell.mouseDown(mouseAt(cell, {16.0f, 30.0f})); }
    // Calls the static menu callback directly with the cell as its user data, as a closed popup
    // would, so no menu has to be shown.
    void choose(int itemId) { ZarnSequencerStep::optionsMenuStaticCallback(itemId, &cell); }

    // Members are destroyed in reverse order, so the cell goes before the broadcaster and the
    // store it points into.
    SequencerStepController store;
    juce::ChangeBroadcaster broadcaster;
    ZarnSequencerStep cell;
};
} // namespace

TEST(SequencerStepCell, ChildrenSitInTheirRowsOfTheCell)
{
    Cell c;
    struct Case
    {
        const char* name;
        juce::Component* child;
        juce::Rectangle<int> bounds;
    };
    // The value bar ends at 73, where the offset number starts. The slider (75..148) overlaps the
    // number's rows 75..92.
    const Case cases[] = {
        {"step number", &c.cell.stepNumberLabel, {0, 0, 33, 20}},
        {"value bar", &c.cell.valueBar, {0, 45, 33, 28}},
        {"offset number", &c.cell.noteOffsetLabel, {0, 73, 33, 20}},
        {"note slider", &c.cell.noteSlider, {0, 75, 33, 73}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.child->getBounds(), k.bounds) << k.name;

    // The slider lies over the offset number where they overlap, and the number row lets clicks
    // through to the cell (which opens the menu).
    EXPECT_GT(c.cell.getIndexOfChildComponent(&c.cell.noteSlider),
              c.cell.getIndexOfChildComponent(&c.cell.noteOffsetLabel));
    // At y = 10 the step number row hands the hit to the cell itself.
    EXPECT_EQ(c.cell.getComponentAt(16, 10), &c.cell);
    // In the overlap both children are under y = 80. The slider wins because it comes later in
    // child order.
    EXPECT_EQ(c.cell.getComponentAt(16, 80), &c.cell.noteSlider);
    // y = 74 is inside the offset number but one pixel above the slider's top, so only the label
    // is found there.
    EXPECT_EQ(c.cell.getComponentAt(16, 74), &c.cell.noteOffsetLabel);
    EXPECT_TRUE(c.cell.isOpaque());
}

TEST(SequencerStepCell, EveryOffsetOfTheNoteSliderReadsBackUnchanged)
{
    Cell c(7);
    std::set<int> reached;
    // Round-trips each of the 97 offsets from -48 to 48. The offset is written, the cell refreshes
    // the slider from it, and then the slider's own report is fed back through sliderValueChanged.
    for (int offset = -48; offset <= 48; ++offset)
    {
        c.step().noteoffset = offset;
        c.cell.refreshData();
        EXPECT_EQ(c.cell.noteOffsetLabel.getText(), juce::String(offset)) << "offset " << offset;

        // The slider reports the grid point it now stands on, as it would when grabbed and let go
        // without a move: the offset must not change.
        c.cell.sliderValueChanged(&c.cell.noteSlider);
        EXPECT_EQ(c.step().noteoffset.load(), offset) << "offset " << offset;
    }

    // Every grid position of the slider lands in -48..48, and together they reach every offset.
    for (int k = 0; k <= 100; ++k)
    {
        // Walks the 101 positions 0.00, 0.01, …, 1.00. They map onto only 97 offsets, so some
        // positions share an offset. The set below checks that no offset is skipped.
        c.cell.noteSlider.setValue(k * 0.01, juce::sendNotificationSync);
        const int offset = c.step().noteoffset;
        EXPECT_GE(offset, -48) << "grid point " << k;
        EXPECT_LE(offset, 48) << "grid point " << k;
        reached.insert(offset);
    }
    // 97 is 48 below zero, 48 above it and zero itself.
    EXPECT_EQ(reached.size(), 97u);
}

TEST(SequencerStepCell, NoteSliderEndsCentreAndDoubleClick)
{
    Cell c;
    struct Case
    {
        double position;
        int offset;
    };
    // Across these cases the offset equals 96 × position − 48. For example, 0.25 gives 24 − 48 =
    // −24, and 1.0 gives 48.
    for (const auto& k : {Case{0.0, -48}, Case{1.0, 48}, Case{0.5, 0}, Case{0.25, -24}, Case{0.75, 24}})
    {
        c.cell.noteSlider.setValue(k.position, juce::sendNotificationSync);
        EXPECT_EQ(c.step().noteoffset.load(), k.offset) << "position " << k.position;
    }

    // Moves away from the centre first, so the double click has an offset to undo.
    c.cell.noteSlider.setValue(0.9, juce::sendNotificationSync);
    ASSERT_NE(c.step().noteoffset.load(), 0);
    c.cell.noteSlider.mouseDoubleClick(mouseAt(c.cell.noteSlider, {10.0f, 10.0f}));
    EXPECT_EQ(c.step().noteoffset.load(), 0);
    // The double click resets the slider itself to the centre, not only the step, so the two stay
    // in agreement.
    EXPECT_NEAR(c.cell.noteSlider.getValue(), 0.5, 1e-6);
}

TEST(SequencerStepCell, DraggingTheNoteSliderUpRaisesTheOffset)
{
    Cell c;
    auto& slider = c.cell.noteSlider;
    const juce::Point<float> press{16.0f, 40.0f};
    slider.mouseDown(mouseAt(slider, press));
    // 800 pixels take the whole range: 200 up is a quarter, 24 semitones.
    slider.mouseDrag(mouseAt(slider, {16.0f, -160.0f}, press));
    slider.mouseUp(mouseAt(slider, {16.0f, -160.0f}, press));
    // The release point repeats the drag point, so the mouse-up adds no movement. The label shows
    // the written offset straight away.
    EXPECT_EQ(c.step().noteoffset.load(), 24);
    EXPECT_EQ(c.cell.noteOffsetLabel.getText(), "24");
}

TEST(SequencerStepCell, ValueBarEditsVelocityOrLengthOnItsScale)
{
    struct Case
    {
        const char* name;
        bool editLength;
        float stored;    // what the step holds before
        double shownBar; // where the bar then stands
        double userBar;  // where the user puts it
        float written;   // what the step then holds
    };
    // Velocity maps straight onto the bar. Length is shown as the square root of the stored value
    // and written back squared. For example, a stored 0.25 shows the bar at 0.5, and moving the
    // bar to 0.7 stores 0.49. A negative stored length shows as 0, and is then overwritten by the
    // square of the new bar value.
    const Case cases[] = {
        {"velocity", false, 0.37f, 0.37, 0.8, 0.8f},
        {"velocity at zero", false, 0.0f, 0.0, 1.0, 1.0f},
        {"length quadratic", true, 0.25f, 0.5, 0.7, 0.49f},
        {"length full", true, 1.0f, 1.0, 0.3, 0.09f},
        {"length zero", true, 0.0f, 0.0, 0.1, 0.01f},
        {"length below zero", true, -0.5f, 0.0, 0.9, 0.81f},
    };
    for (const auto& k : cases)
    {
        Cell c;
        c.cell.editLength = k.editLength;
        (k.editLength ? c.step().length : c.step().velocity) = k.stored;
        c.cell.refreshData();
        EXPECT_NEAR(c.cell.valueBar.getValue(), k.shownBar, 1e-6) << k.name;

        c.cell.valueBar.setValue(k.userBar, juce::sendNotificationSync);
        EXPECT_NEAR((k.editLength ? c.step().length : c.step().velocity).load(), k.written, 1e-5) << k.name;
        // The other field stays.
        EXPECT_EQ((k.editLength ? c.step().velocity : c.step().length).load(), k.editLength ? 0.5f : 1.0f)
            << k.name;
    }
}

TEST(SequencerStepCell, OffsetsBeyondTheSliderAreShownTrueAndKept)
{
    Cell c;
    // Offsets beyond ±48 park the slider at its nearer end, while the label shows the true number.
    // The refresh must not write the clamped slider value back into the step.
    for (int offset : {60, 72, -60, -100})
    {
        c.step().noteoffset = offset;
        c.cell.refreshData();
        EXPECT_EQ(c.cell.noteOffsetLabel.getText(), juce::String(offset));
        EXPECT_DOUBLE_EQ(c.cell.noteSlider.getValue(), offset > 0 ? 1.0 : 0.0) << offset;
        EXPECT_EQ(c.step().noteoffset.load(), offset) << "a refresh must not write the step";
    }
}

TEST(SequencerStepCell, GlyphRowClicksCycleTheStepMode)
{
    struct Flags
    {
        bool slide, slideadsr, pause;
    };
    struct Case
    {
        const char* name;
        Flags start;
        int startMode;
        Flags afterOneClick;
        bool backAfterFourClicks;
    };
    // Modes 0..3 stand for plain, slide, slide with slideadsr, and pause. Each click moves to the
    // next mode and rewrites all three flags. The last two rows start from flag mixes the cycle
    // never produces. slideadsr alone reads as mode 0, and pause reads as mode 3 even over both
    // slide flags. After one click the flags are normalised, so four clicks cannot bring back the
    // original mix.
    const Case cases[] = {
        {"plain", {false, false, false}, 0, {true, false, false}, true},
        {"slide", {true, false, false}, 1, {true, true, false}, true},
        {"envelope slide", {true, true, false}, 2, {false, false, true}, true},
        {"pause", {false, false, true}, 3, {false, false, false}, true},
        {"envelope slide flag alone", {false, true, false}, 0, {true, false, false}, false},
        {"pause over slide", {true, true, true}, 3, {false, false, false}, false},
    };
    for (const auto& k : cases)
    {
        Cell c(5);
        c.step().slide = k.start.slide;
        c.step().slideadsr = k.start.slideadsr;
        c.step().pause = k.start.pause;
        c.cell.refreshData();
        EXPECT_EQ(c.cell.stepMode, k.startMode) << k.name;

        c.clickGlyphRow();
        EXPECT_EQ(c.step().slide.load(), k.afterOneClick.slide) << k.name;
        EXPECT_EQ(c.step().slideadsr.load(), k.afterOneClick.slideadsr) << k.name;
        EXPECT_EQ(c.step().pause.load(), k.afterOneClick.pause) << k.name;
        // The mode shown by the cell follows the click, wrapping from 3 back to 0.
        EXPECT_EQ(c.cell.stepMode, (k.startMode + 1) % 4) << k.name;

        for (int i = 0; i < 3; ++i)
            c.clickGlyphRow();
        const bool back = c.step().slide == k.start.slide && c.step().slideadsr == k.start.slideadsr &&
                          c.step().pause == k.start.pause;
        EXPECT_EQ(back, k.backAfterFourClicks) << k.name;
        EXPECT_FALSE(c.store.changed.load()) << k.name << ": a single-step edit must not mark the store";
    }
}

TEST(SequencerStepCell, InactiveCellStillTakesEdits)
{
    // Step 40 lies beyond the 16-step count, so the cell is dimmed. Edits through its controls
    // must still reach the step.
    Cell c(40);
    c.store.numberOfSteps = 16;
    ASSERT_TRUE(c.cell.setInactive(true));
    c.cell.valueBar.setValue(0.2, juce::sendNotificationSync);
    c.cell.noteSlider.setValue(0.0, juce::sendNotificationSync);
    c.clickGlyphRow();
    ZarnSequencerStep::optionsMenuStaticCallback(ZarnSequencerStep::octaveUpId, &c.cell);
    EXPECT_FLOAT_EQ(c.step().velocity.load(), 0.2f);
    // The slider's bottom end gives −48, and octave up then adds 12, giving −36.
    EXPECT_EQ(c.step().noteoffset.load(), -36);
    EXPECT_TRUE(c.step().slide.load());
}

TEST(SequencerStepMenu, ListsItsItemsWithTheirIdsInOrder)
{
    const auto menu = ZarnSequencerStep::createOptionsMenu();
    const std::vector<std::pair<int, juce::String>> expectedTop = {
        {20, "Octave Up"}, {21, "Octave Down"},        {1, "Delete Step"},
        {2, "Copy Step"},  {3, "Set Velocity Global"}, {4, "Set Length Global"},
    };
    const std::vector<std::pair<int, juce::String>> expectedSub = {
        {10, "Random Notes"},          {13, "Random Notes 1 Octave"}, {14, "Random Notes 2 Octave"},
        {15, "Random Notes 3 Octave"}, {16, "Random Notes 4 Octave"}, {19, "Random Notes 5 Octave"},
        {11, "Random Note Length I"},  {17, "Random Note Length II"}, {12, "Random Velocity I"},
        {18, "Random Velocity II"},
    };

    std::vector<const juce::PopupMenu::Item*> top;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        top.push_back(&it.getItem());
    // Six plain entries are followed by one more item, the generator submenu, which is checked on
    // its own below.
    ASSERT_EQ(top.size(), expectedTop.size() + 1);
    for (size_t i = 0; i < expectedTop.size(); ++i)
    {
        EXPECT_EQ(top[i]->itemID, expectedTop[i].first) << "entry " << i;
        EXPECT_EQ(top[i]->text, expectedTop[i].second) << "entry " << i;
        EXPECT_TRUE(top[i]->isEnabled) << top[i]->text;
        EXPECT_FALSE(top[i]->isSeparator) << "entry " << i;
    }

    const auto* generators = top.back();
    EXPECT_EQ(generators->text, "Random Pattern Generator");
    ASSERT_NE(generators->subMenu, nullptr);
    std::vector<std::pair<int, juce::String>> sub;
    for (juce::PopupMenu::MenuItemIterator it(*generators->subMenu); it.next();)
    {
        EXPECT_TRUE(it.getItem().isEnabled) << it.getItem().text;
        sub.emplace_back(it.getItem().itemID, it.getItem().text);
    }
    // The submenu's order does not follow its ids (10, 13, …, 19, 11, 17, 12, 18), so the whole
    // list is compared in order.
    EXPECT_EQ(sub, expectedSub);
}

TEST(SequencerStepMenu, DeleteAndCopyAtTheEndsOfTheStore)
{
    using Id = ZarnSequencerStep::MenuItemIds;
    struct Case
    {
        const char* name;
        int itemId;
        int stepIndex;
        // expected source index of each step afterwards
        std::function<int(int)> sourceOf;
    };
    // sourceOf(j) names the original step whose values step j must hold afterwards. Delete at 40
    // pulls steps 41..95 down by one and leaves step 95 as it was. Copy at 0 pushes every step up
    // by one, so step 1 takes the old step 0 and the old step 95 is lost. Delete or copy at the
    // last step leaves the store as it was.
    const Case cases[] = {
        {"delete the last step", Id::deleteStepId, 95, [](int j) { return j; }},
        {"delete the first step", Id::deleteStepId, 0, [](int j) { return j < 95 ? j + 1 : 95; }},
        {"delete the second-last step", Id::deleteStepId, 94, [](int j) { return j == 94 ? 95 : j; }},
        {"delete in the middle", Id::deleteStepId, 40,
         [](int j) { return j < 40 ? j : (j < 95 ? j + 1 : 95); }},
        {"copy the last step", Id::copyStepId, 95, [](int j) { return j; }},
        {"copy the second-last step", Id::copyStepId, 94, [](int j) { return j == 95 ? 94 : j; }},
        {"copy the first step", Id::copyStepId, 0, [](int j) { return j == 0 ? 0 : j - 1; }},
    };
    for (const auto& k : cases)
    {
        Cell c(k.stepIndex);
        // Each step gets different values, so the comparison below can tell which original step
        // each position now holds.
        SequencerTest::fillDistinct(c.store);
        std::vector<StepValues> before;
        for (int j = 0; j < 96; ++j)
            before.push_back(StepValues::of(c.store.getStep(j)));
        c.store.changed = false;

        c.choose(k.itemId);

        for (int j = 0; j < 96; ++j)
        {
            EXPECT_TRUE(StepValues::of(c.store.getStep(j)) == before[(size_t)k.sourceOf(j)])
                << k.name << ": step index " << j;
            // The index and shuffled flag stay with the position, not with the moved values: odd
            // positions stay shuffled after any shift.
            EXPECT_EQ(c.store.getStep(j).index, j) << k.name;
            EXPECT_EQ(c.store.getStep(j).shuffled.load(), j % 2 == 1) << k.name;
        }
        // Both delete and copy reorder the whole store, so they must mark it changed, even when no
        // values moved.
        EXPECT_TRUE(c.store.changed.load()) << k.name;
    }
}

TEST(SequencerStepMenu, OctaveShiftsHaveNoLimitAndLeaveTheStoreUnmarked)
{
    Cell c(3);
    c.step().noteoffset = 40;
    c.store.changed = false;
    c.choose(ZarnSequencerStep::octaveUpId);
    c.choose(ZarnSequencerStep::octaveUpId);
    // There is no clamp: two octave-ups take 40 to 64, beyond the slider's ±48.
    EXPECT_EQ(c.step().noteoffset.load(), 64);
    EXPECT_EQ(c.cell.noteOffsetLabel.getText(), "64");
    for (int i = 0; i < 12; ++i)
        c.choose(ZarnSequencerStep::octaveDownId);
    // Twelve octave-downs from 64 give 64 − 144 = −80.
    EXPECT_EQ(c.step().noteoffset.load(), -80);
    EXPECT_FALSE(c.store.changed.load());
    // Only the chosen step moves. Its neighbour and the changed flag stay as they were.
    EXPECT_EQ(c.store.getStep(2).noteoffset.load(), 0);
}

TEST(SequencerStepMenu, GlobalSettersReachEveryStepOfTheStore)
{
    Cell c(10);
    c.store.numberOfSteps = 16;
    c.step().velocity = 0.3f;
    c.step().length = 0.6f;
    // The setters copy the cell's own step to every one of the 96 steps, including those beyond
    // the 16-step count.
    c.choose(ZarnSequencerStep::setVelocityGlobalId);
    // Cleared between the two calls, so the check below shows that the length setter marks the
    // store on its own.
    c.store.changed = false;
    c.choose(ZarnSequencerStep::setLengthGlobalId);
    EXPECT_TRUE(c.store.changed.load());
    for (int j = 0; j < 96; ++j)
    {
        EXPECT_EQ(c.store.getStep(j).velocity.load(), 0.3f) << j;
        EXPECT_EQ(c.store.getStep(j).length.load(), 0.6f) << j;
    }
}

TEST(SequencerStepMenu, DismissedOrUnknownResultsOnlyRefresh)
{
    Cell c(2);
    SequencerTest::fillDistinct(c.store);
    std::vector<StepValues> before;
    for (int j = 0; j < 96; ++j)
        before.push_back(StepValues::of(c.store.getStep(j)));
    c.store.changed = false;

    // 0 is a dismissed menu. 5, 99 and −1 match no item.
    for (int id : {0, 5, 99, -1})
    {
        c.choose(id);
        EXPECT_FALSE(c.store.changed.load()) << id;
    }
    for (int j = 0; j < 96; ++j)
        EXPECT_TRUE(StepValues::of(c.store.getStep(j)) == before[(size_t)j]) << j;
    // The refresh that follows every result shows what the step holds now.
    EXPECT_EQ(c.cell.noteOffsetLabel.getText(), juce::String(2 - 40));

    // A menu that closes after its cell is gone does nothing.
    ZarnSequencerStep::optionsMenuStaticCallback(ZarnSequencerStep::deleteStepId, nullptr);
    // A null user pointer stands for a cell that is gone. The delete id then must not touch any
    // store.
    EXPECT_FALSE(c.store.changed.load());
}

TEST(SequencerStepMenu, RandomGeneratorsStayInRangeAndWithinTheStepCount)
{
    using Id = ZarnSequencerStep::MenuItemIds;
    enum Field
    {
        note,
        length,
        velocity
    };
    struct Case
    {
        const char* name;
        int itemId;
        Field field;
        double low, high;
        int octaveStep; // offsets are multiples of this (1 for any semitone)
    };
    // Offsets are whole semitones and so are checked as integers. The plain notes generator spans
    // −48..47. The octave generators write whole octaves between 0 and 12 × n. Length and velocity
    // stay within the listed bounds.
    const Case cases[] = {
        {"notes", Id::randomNotesId, note, -48, 47, 1},
        {"notes 1 octave", Id::randomNotes1OctaveId, note, 0, 12, 12},
        {"notes 2 octaves", Id::randomNotes2OctaveId, note, 0, 24, 12},
        {"notes 3 octaves", Id::randomNotes3OctaveId, note, 0, 36, 12},
        {"notes 4 octaves", Id::randomNotes4OctaveId, note, 0, 48, 12},
        {"notes 5 octaves", Id::randomNotes5OctaveId, note, 0, 60, 12},
        {"length I", Id::randomLengthId, length, 0.0, 1.0, 0},
        {"length II", Id::randomLength2Id, length, 0.1, 0.9, 0},
        {"velocity I", Id::randomVelocityId, velocity, 0.0, 1.0, 0},
        {"velocity II", Id::randomVelocity2Id, velocity, 0.5, 1.0, 0},
    };
    const auto read = [](const SequencerStep& s, Field f)
    {
        return f == note ? (double)s.noteoffset.load()
                         : (double)(f == length ? s.length.load() : s.velocity.load());
    };

    for (const auto& k : cases)
    {
        for (int count : {1, 16, 37, 96})
        {
            SequencerStepController store;
            // Generators must fill only the steps below this count. The sentinels above it must
            // survive.
            store.numberOfSteps = count;
            // Sentinels beyond anything a generator writes.
            for (int j = 0; j < 96; ++j)
            {
                store.getStep(j).noteoffset = 1000;
                store.getStep(j).length = 7.0f;
                store.getStep(j).velocity = 7.0f;
            }
            store.changed = false;

            double lowest = 1e9, highest = -1e9;
            for (juce::int64 seed = 1; seed <= 40; ++seed)
            {
                // Calls the shared action as if from cell 95, with 40 spread-out seeds. Each call
                // must report that it handled the id.
                EXPECT_TRUE(ZarnSequencerStep::applyMenuAction(k.itemId, store, 95, seed * 7919));
                for (int j = 0; j < count; ++j)
                {
                    const double v = read(store.getStep(j), k.field);
                    lowest = juce::jmin(lowest, v);
                    highest = juce::jmax(highest, v);
                    if (k.octaveStep > 0)
                    {
                        // With a step of 1 this check is skipped, so only the octave generators
                        // are held to multiples of 12.
                        EXPECT_EQ((int)v % k.octaveStep, 0) << k.name << ", step " << j;
                    }
                }
            }
            EXPECT_GE(lowest, k.low) << k.name << ", " << count << " steps";
            EXPECT_LE(highest, k.high) << k.name << ", " << count << " steps";
            // Only the full 96-step store over 40 seeds is relied on to reach both 0 and the top
            // octave.
            if (count == 96 && k.octaveStep == 12)
            {
                // Enough draws reach both ends of an octave range.
                EXPECT_EQ(lowest, 0.0) << k.name;
                EXPECT_EQ(highest, k.high) << k.name;
            }
            for (int j = count; j < 96; ++j)
            {
                EXPECT_EQ(store.getStep(j).noteoffset.load(), 1000)
                    << k.name << ": step " << j << " of " << count;
                EXPECT_EQ(store.getStep(j).length.load(), 7.0f) << k.name << ": step " << j;
                EXPECT_EQ(store.getStep(j).velocity.load(), 7.0f) << k.name << ": step " << j;
            }
            // Every generator run marks the store, unlike single-step edits.
            EXPECT_TRUE(store.changed.load()) << k.name;
        }
    }
}

TEST(SequencerStepMenu, RandomPatternsRepeatForOneSeedAndDifferForAnother)
{
    SequencerStepController a, b, c;
    ZarnSequencerStep::applyMenuAction(ZarnSequencerStep::randomNotesId, a, 0, 1234);
    ZarnSequencerStep::applyMenuAction(ZarnSequencerStep::randomNotesId, b, 0, 1234);
    ZarnSequencerStep::applyMenuAction(ZarnSequencerStep::randomNotesId, c, 0, 1235);
    int same = 0, differ = 0;
    for (int j = 0; j < 96; ++j)
    {
        same += a.getStep(j).noteoffset == b.getStep(j).noteoffset ? 1 : 0;
        differ += a.getStep(j).noteoffset != c.getStep(j).noteoffset ? 1 : 0;
    }
    // The same seed must reproduce all 96 offsets.
    EXPECT_EQ(same, 96);
    // A neighbouring seed must change more than half of them.
    EXPECT_GT(differ, 48);
}

TEST(SequencerStepMenu, MenuResultFromTheCellWritesThroughItsStore)
{
    Cell c(0);
    c.store.numberOfSteps = 16;
    for (int j = 0; j < 96; ++j)
        c.store.getStep(j).velocity = 7.0f;
    // Going through the cell's callback must reach the cell's own store, with the same step-count
    // limit as the direct call.
    c.choose(ZarnSequencerStep::randomVelocity2Id);
    for (int j = 0; j < 16; ++j)
    {
        EXPECT_GE(c.store.getStep(j).velocity.load(), 0.5f) << j;
        // The upper bound here is strict, so 1.0 itself is never drawn for velocity II.
        EXPECT_LT(c.store.getStep(j).velocity.load(), 1.0f) << j;
    }
    EXPECT_EQ(c.store.getStep(16).velocity.load(), 7.0f);
}

TEST(SequencerStepMenu, AResultAfterTheCellIsGoneIsIgnored)
{
    auto c = std::make_unique<Cell>(6);
    auto* store = &c->store;
    store->getStep(6).noteoffset = 4;

    // The callback the menu is shown with holds the cell weakly: it acts while the cell lives...
    std::unique_ptr<juce::ModalComponentManager::Callback> live(
        ZarnSequencerStep::createMenuResultCallback(&c->cell));
    // Octave up takes step 6 from 4 to 16, which proves the callback reaches the live cell.
    live->modalStateFinished(ZarnSequencerStep::octaveUpId);
    EXPECT_EQ(store->getStep(6).noteoffset.load(), 16);

    // ...and does nothing once the cell has been deleted while its menu was open.
    SequencerStepController survivor;
    std::unique_ptr<juce::ModalComponentManager::Callback> late(
        ZarnSequencerStep::createMenuResultCallback(&c->cell));
    // The cell is pointed at a second store before deletion, so any write the late callback made
    // would land in a store that is still alive to check.
    c->cell.stepController = &survivor;
    c->cell.step = &survivor.getStep(0);
    c.reset();
    late->modalStateFinished(ZarnSequencerStep::deleteStepId);
    EXPECT_EQ(survivor.getStep(0).noteoffset.load(), 0);
}
