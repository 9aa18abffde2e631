#pragma once

#include "editor/ZarnSequencerStep.h"
#include "look/ZarnArrowButton.h"
#include "look/ZarnButtonComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class SequencerStepController;

// The row of the step editor: sixteen cells showing one page (16 steps) of the 96-step store.
// It polls the store every 50 ms: it follows the page of the playing step, re-reads its cells
// when the store says it changed, and moves the playing highlight. While the playing step stays
// in one page the user may page freely; when it enters another page the row jumps there.
class ZarnSequencerSteps : public juce::Component, public juce::Timer
{
public:
    static constexpr int stepsPerPage = 16;
    static constexpr int numPages = 6;
    static constexpr int pollIntervalMs = 50;

    // Builds the sixteen cells on the store and starts the poll. The broadcaster is handed to the
    // cells (they tell it after their menu actions).
    ZarnSequencerSteps(juce::ChangeBroadcaster* broadcaster, SequencerStepController& store);
    ~ZarnSequencerSteps() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Page follow, rebinding and re-reading of the cells. Forced, the cells are re-read whether
    // or not anything changed (a new colour theme).
    void refreshData(bool force);
    // Turns the page by delta (the arrows), clamped to the store's pages.
    void turnPage(int delta);
    // Switches every cell between velocity and length editing.
    void setEditLength(bool shouldEditLength);

    int page = 0;
    SequencerStepController* stepController = nullptr; // not owned
    std::array<ZarnSequencerStep, stepsPerPage> cells;
    int lastPlayPage = -1;

private:
    // The page holding the playing step, when it has entered a page not seen before; else keep.
    int followPlayingStep(int requestedPage);
    void bindCells(int newPage);
    void updateInactive(ZarnSequencerStep& cell);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnSequencerSteps)
};

// The step editor's frame: the row of cells between a page-left and a page-right arrow.
class ZarnSequencer : public juce::Component, public juce::Button::Listener
{
public:
    ZarnSequencer(juce::ChangeBroadcaster* broadcaster, SequencerStepController& store);
    ~ZarnSequencer() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    std::unique_ptr<ZarnSequencerSteps> stepRow;
    ZarnArrowButton pageLeftButton;
    ZarnArrowButton pageRightButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnSequencer)
};

// What the panel's "EDIT NOTE LENGTH" toggle does on each click: its caption names what the next
// click switches to, and the cells edit note lengths while it is on, velocities while it is off.
void applyEditNoteLengthToggle(ZarnButtonComponent& toggle, ZarnSequencer& editor);
