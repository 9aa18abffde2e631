/*
 * Shows the sequencer's steps one page at a time and lets the user edit them. A row of step cells
 * is bound to consecutive steps of a SequencerStepController. A timer on the row polls the
 * controller: its atomic `currentStep` moves the playing highlight and can turn the page, and its
 * `changed` flag makes the cells re-read their steps. ZarnSequencer puts the row between two arrow
 * buttons that turn the page. applyEditNoteLengthToggle switches every cell between length and
 * velocity editing and updates the toggle's caption to match.
 */
#include "editor/ZarnSequencer.h"

#include "engine/SequencerStep.h"
#include "engine/SequencerStepController.h"
#include "look/ZarnLookAndFeel.h"

namespace
{
// The play-page search covers the indices a step position can hold and then some; a position
// beyond it (corrupt) finds no page and leaves the view alone.
constexpr int playPageSearchLimit = 10;
// Width of each page arrow; ZarnSequencer::resized takes it from both sides of the step row.
constexpr int arrowWidth = 20;
} // namespace

//==============================================================================
ZarnSequencerSteps::ZarnSequencerSteps(juce::ChangeBroadcaster* broadcaster, SequencerStepController& store)
    : stepController(&store)
{
    // Every cell gets the broadcaster and the step store before it is shown, so no cell paints
    // without its store.
    for (auto& cell : cells)
        cell.initialize(broadcaster, stepController);
    for (auto& cell : cells)
        addAndMakeVisible(cell);
    setOpaque(true);
    // Polling starts with construction and runs until the destructor stops it; the cells are not
    // bound to steps until the first resized().
    startTimer(pollIntervalMs);
}

ZarnSequencerSteps::~ZarnSequencerSteps()
{
    stopTimer();
}

void ZarnSequencerSteps::paint(juce::Graphics& g)
{
    g.fillAll(findColour(ZarnLookAndFeel::panelColourId));
}

// A cell pitch of a sixteenth of the width, truncated: the 588-pixel editor less two 20-pixel
// arrows leaves 548, so the pitch is 34 and each cell is 33 wide.
void ZarnSequencerSteps::resized()
{
    // Whole-pixel cells with a 1-pixel gap, the spare pixels split on both sides.
    const int cellPitch = (int)(getWidth() * 0.0625);
    const int x0 = (getWidth() - stepsPerPage * cellPitch) / 2;

    for (int k = 0; k < stepsPerPage; ++k)
    {
        auto& cell = cells[(size_t)k];
        // A resize puts the row back on the first page and takes every cell out of length editing,
        // whatever the toggle shows.
        cell.step = &stepController->getStep(k);
        cell.setBounds(x0 + k * cellPitch, 0, cellPitch - 1, getHeight());
        cell.editLength = false;
        cell.refreshData();
        updateInactive(cell);
    }

    // Forgetting the last play page makes the immediate timerCallback jump to whichever page holds
    // the playing step.
    page = 0;
    lastPlayPage = -1;
    timerCallback();
}

void ZarnSequencerSteps::timerCallback()
{
    refreshData(false);

    // setPlaying reports whether the highlight changed, so only the cells that gain or lose it are
    // repainted.
    const int current = stepController->currentStep.load();
    for (auto& cell : cells)
        if (cell.step != nullptr && cell.setPlaying(cell.step->index == current))
            cell.repaint();
}

void ZarnSequencerSteps::refreshData(bool force)
{
    // The page is rebound only when the playing step has entered a new page, or when forced;
    // otherwise the page the user chose stays.
    const int newPage = followPlayingStep(page);
    if (newPage != page || force)
        bindCells(newPage);

    // Taken and cleared in one step, so a change the processor marks meanwhile is not lost.
    const bool storeChanged = stepController->changed.exchange(false);
    if (!storeChanged && !force)
        return;

    for (auto& cell : cells)
    {
        cell.refreshData();
        updateInactive(cell);
    }
}

// The arrow's request still yields to a playing step that has just entered a new page. bindCells
// clamps the result, so the left arrow on page 0 stays on page 0.
void ZarnSequencerSteps::turnPage(int delta)
{
    bindCells(followPlayingStep(page + delta));
}

void ZarnSequencerSteps::setEditLength(bool shouldEditLength)
{
    for (auto& cell : cells)
    {
        cell.editLength = shouldEditLength;
        cell.refreshData();
    }
}

// Finds the first page j whose end, stepsPerPage * (j + 1), lies past the playing step; with 16
// steps a page, step 20 gives page 1. A negative step gives page 0.
int ZarnSequencerSteps::followPlayingStep(int requestedPage)
{
    const int current = stepController->currentStep.load();
    for (int j = 0; j < playPageSearchLimit; ++j)
    {
        if (current < stepsPerPage * (j + 1))
        {
            // Same page as last time: the caller's page is kept, so the user can browse away while
            // the sequence plays on that page.
            if (j == lastPlayPage)
                return requestedPage;
            lastPlayPage = j;
            return j;
        }
    }
    return requestedPage;
}

void ZarnSequencerSteps::bindCells(int newPage)
{
    // Clamped to the pages that exist, so arrows past either end rebind the edge page.
    page = juce::jlimit(0, numPages - 1, newPage);
    for (int k = 0; k < stepsPerPage; ++k)
    {
        auto& cell = cells[(size_t)k];
        cell.step = &stepController->getStep(stepsPerPage * page + k);
        cell.refreshData();
        updateInactive(cell);
    }
}

void ZarnSequencerSteps::updateInactive(ZarnSequencerStep& cell)
{
    // Cells bound to steps at or past the controller's step count are marked inactive; they are
    // repainted only when that mark changes.
    if (cell.step != nullptr && cell.setInactive(cell.step->index >= stepController->getNumberOfSteps()))
        cell.repaint();
}

//==============================================================================
ZarnSequencer::ZarnSequencer(juce::ChangeBroadcaster* broadcaster, SequencerStepController& store)
    : stepRow(std::make_unique<ZarnSequencerSteps>(broadcaster, store))
{
    addAndMakeVisible(*stepRow);

    pageLeftButton.initialize(1, true, false);
    pageRightButton.initialize(0, true, false);
    for (auto* arrow : {&pageLeftButton, &pageRightButton})
    {
        arrow->addListener(this);
        arrow->setToggleState(false, juce::dontSendNotification);
        addAndMakeVisible(*arrow);
    }
    setOpaque(true);
}

ZarnSequencer::~ZarnSequencer()
{
    // Listeners come off before the member buttons are destroyed.
    pageRightButton.removeListener(this);
    pageLeftButton.removeListener(this);
}

void ZarnSequencer::paint(juce::Graphics& g)
{
    g.fillAll(findColour(ZarnLookAndFeel::panelColourId));
}

void ZarnSequencer::resized()
{
    stepRow->setBounds(arrowWidth, 0, getWidth() - 2 * arrowWidth, getHeight());
    pageLeftButton.setBounds(0, 0, arrowWidth, getHeight());
    pageRightButton.setBounds(getWidth() - arrowWidth, 0, arrowWidth, getHeight());
}

void ZarnSequencer::buttonClicked(juce::Button* button)
{
    // A momentary arrow reports its press and its release; the page turns once, on the press.
    if (!button->getToggleState())
        return;
    if (button == &pageLeftButton)
        stepRow->turnPage(-1);
    else if (button == &pageRightButton)
        stepRow->turnPage(1);
}

//==============================================================================
void applyEditNoteLengthToggle(ZarnButtonComponent& toggle, ZarnSequencer& editor)
{
    // On means the cells edit note length, so the caption offers the way back to velocity.
    const bool on = toggle.getToggleState();
    toggle.caption = on ? "EDIT VELOCITY" : "EDIT LENGTH";
    toggle.repaint();
    editor.stepRow->setEditLength(on);
}
