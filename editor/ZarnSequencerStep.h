#pragma once

#include "editor/SimpleSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct SequencerStep;
class SequencerStepController;

// One cell of the step editor: shows and edits one step of the sequencer's store in place. From
// the top: the step number (a click opens the step's options menu), the mode glyph (a click
// cycles plain, slide, slide without envelope retrigger, pause), a bar for the velocity or the
// note length, the note offset as a number over a bipolar offset slider, and the note's name.
//
// Single-step edits go straight into the step record; actions that touch other steps also set the
// store's changed flag so the row re-reads all its cells on its next poll.
class ZarnSequencerStep : public juce::Component, public juce::Slider::Listener
{
public:
    // Theme colour ids the cell paints with (besides the panel background and the look's
    // combo-box button colour for the glyph).
    enum ColourIds
    {
        backgroundColourId = 105,
        textColourId = 112,
        inactiveColourId = 116,
        lengthBarColourId = 117,
        velocityBarColourId = 118
    };

    // Ids of the options menu, in the order the menu lists them.
    enum MenuItemIds
    {
        octaveUpId = 20,
        octaveDownId = 21,
        deleteStepId = 1,
        copyStepId = 2,
        setVelocityGlobalId = 3,
        setLengthGlobalId = 4,
        randomNotesId = 10,
        randomNotes1OctaveId = 13,
        randomNotes2OctaveId = 14,
        randomNotes3OctaveId = 15,
        randomNotes4OctaveId = 16,
        randomNotes5OctaveId = 19,
        randomLengthId = 11,
        randomLength2Id = 17,
        randomVelocityId = 12,
        randomVelocity2Id = 18
    };

    // Rows of the cell, in cell pixels.
    static constexpr int numberRowHeight = 20;
    static constexpr int glyphRowTop = 22;
    static constexpr int glyphRowHeight = 20;

    ZarnSequencerStep();
    ~ZarnSequencerStep() override;

    // Sets up the children and binds the cell to the store's first step. The broadcaster gets a
    // change message after every menu action.
    void initialize(juce::ChangeBroadcaster* broadcaster, SequencerStepController* controller);

    // Re-reads the bound step into the children and repaints. Runs whether or not the cell is on
    // screen, so that a cell hidden while its step changed never shows the old values later.
    void refreshData();

    // Sets the dimmed look of a step beyond the number of steps in use; true when it changed.
    bool setInactive(bool shouldBeInactive);
    // Sets the playing highlight; true when it changed.
    bool setPlaying(bool shouldBePlaying);

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged(juce::Slider* slider) override;

    // The step options menu, built apart from showing it.
    static juce::PopupMenu createOptionsMenu();
    // The result callback the menu is shown with: it holds the cell weakly, so a result arriving
    // after the cell was deleted reaches optionsMenuStaticCallback with a null cell.
    static juce::ModalComponentManager::Callback* createMenuResultCallback(ZarnSequencerStep* cell);
    // Runs a menu result on the cell's step (0 and unknown ids change no step), then tells the
    // broadcaster and refreshes. A null cell (closed after the menu opened) does nothing.
    static void optionsMenuStaticCallback(int itemId, ZarnSequencerStep* cell);
    // The store side of a menu action on the step at stepIndex; the random generators draw from
    // a generator seeded with randomSeed. Returns true when the action set the changed flag.
    static bool applyMenuAction(int itemId, SequencerStepController& store, int stepIndex,
                                juce::int64 randomSeed);

    // Slider mappings of the step fields. Both sliders run 0..1 on a 0.01 grid.
    static double valueBarPositionForLength(float length);
    static float lengthForValueBarPosition(double position);
    static double noteSliderPositionForOffset(int noteOffset);
    static int offsetForNoteSliderPosition(double position);

    // The mode shown for a step's flags: 3 pause (whatever else is set), 1 slide, 2 slide without
    // envelope retrigger, else 0.
    static int stepModeFor(const SequencerStep& step);
    // Writes the flags of a mode into a step.
    static void applyStepMode(SequencerStep& step, int mode);

    SequencerStep* step = nullptr; // not owned; rebound by the row
    bool playing = false;
    SimpleSlider valueBar;
    SimpleSlider noteSlider;
    juce::Label noteOffsetLabel;
    juce::Label stepNumberLabel;
    bool editLength = false;
    int stepMode = 0;
    SequencerStepController* stepController = nullptr;    // not owned
    juce::ChangeBroadcaster* changeBroadcaster = nullptr; // not owned
    bool inactive = false;

private:
    void showOptionsMenu();
    void applyChildAlpha();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnSequencerStep)
};
