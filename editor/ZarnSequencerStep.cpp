/*
 * Shows and edits one step record of the sequencer store in one cell. initialize builds and binds
 * the children, and refreshData copies the bound step's fields into them. The slider listener,
 * mouseDown and the options menu write back into the step and then call refreshData, so the cell
 * shows what the store now holds. Slider positions pass through static mappings (square root for
 * length, linear over ±48 for the note offset) that round-trip on the 0.01 grid. Menu actions go
 * through the static applyMenuAction, which may touch other steps and then raises the store's
 * changed flag.
 */
#include "editor/ZarnSequencerStep.h"

#include "engine/SequencerStep.h"
#include "engine/SequencerStepController.h"
#include "processor/api/ZarnConstants.h"

#include <cmath>

namespace
{
// Both bar sliders run 0..1 on a grid of 0.01 held as a float, so that a value read back from the
// store lands on the same grid point as the drag that wrote it.
const double sliderInterval = (double)0.01f;
// Pixels of mouse travel for the whole range: fine enough to reach every grid point by hand.
constexpr int sliderDragPixels = 800;
// The note slider spans four octaves either way.
constexpr int noteSliderHalfRange = 48;

// The first refreshData replaces both label text colours and the value bar fill with theme
// colours; the shade and the note slider fill stay as set here.
const juce::Colour shadeColour(0x22000000);
const juce::Colour initialNumberColour(0xff3c3737);
const juce::Colour initialOffsetColour(0xcc323232);
const juce::Colour initialValueBarFill(0xffa0a0a0);
const juce::Colour initialNoteSliderFill(0x66323232);
// Children of an inactive cell are drawn at 30 % so the cell reads as dimmed.
constexpr float inactiveChildAlpha = 0.3f;
// Alpha given to the theme glyph colour when the cell is inactive.
constexpr juce::uint8 inactiveGlyphAlpha = 0x4c;
// Alpha of the velocity colour laid over the number row of the playing step.
constexpr juce::uint8 playingRowAlpha = 0x80;

juce::Font cellFont()
{
    return juce::Font("Verdana", 11.0f, juce::Font::bold);
}

// Used for both sliders with the cell as listener, so sliderValueChanged tells them apart by
// pointer.
void setUpBarSlider(SimpleSlider& slider, juce::Slider::Listener* listener, juce::Colour fill)
{
    // Rotary with horizontal-and-vertical drag: right or up raises the value, and the thin bar
    // needs no thumb to aim at.
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setRange(0.0, 1.0, sliderInterval);
    // A click does not jump the value to the pointer; only a drag moves it.
    slider.setSliderSnapsToMousePosition(false);
    slider.fillColour = fill.getARGB();
    // Clicking a bar leaves keyboard focus where it was.
    slider.setWantsKeyboardFocus(false);
    slider.addListener(listener);
    slider.setMouseDragSensitivity(sliderDragPixels);
}

void setUpLabel(juce::Label& label, juce::Colour textColour)
{
    label.setFont(cellFont());
    label.setColour(juce::Label::textColourId, textColour);
    label.setJustificationType(juce::Justification::centred);
}
} // namespace

ZarnSequencerStep::ZarnSequencerStep() = default;

ZarnSequencerStep::~ZarnSequencerStep()
{
    valueBar.removeListener(this);
    noteSlider.removeListener(this);
}

// Binds to store step 0, or to nothing when controller is null, until the row rebinds the cell. It
// ends in refreshData, so theme colours and stored values replace the placeholders set below.
void ZarnSequencerStep::initialize(juce::ChangeBroadcaster* broadcaster, SequencerStepController* controller)
{
    setOpaque(true);
    changeBroadcaster = broadcaster;
    stepController = controller;
    step = controller != nullptr ? &controller->getStep(0) : nullptr;
    inactive = false;
    stepMode = 0;

    setUpLabel(stepNumberLabel, initialNumberColour);
    stepNumberLabel.setText(juce::String(step != nullptr ? step->index + 1 : 1), juce::dontSendNotification);
    // Clicks on the number reach the cell, which opens the options menu.
    stepNumberLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(stepNumberLabel);

    setUpBarSlider(valueBar, this, initialValueBarFill);
    // Placeholder; with a bound step, the refreshData at the end of initialize overwrites it.
    valueBar.setValue(step != nullptr ? step->velocity.load() : 0.5, juce::dontSendNotification);
    addAndMakeVisible(valueBar);

    setUpLabel(noteOffsetLabel, initialOffsetColour);
    noteOffsetLabel.setText(juce::String(step != nullptr ? step->noteoffset.load() : 0),
                            juce::dontSendNotification);
    addAndMakeVisible(noteOffsetLabel);

    setUpBarSlider(noteSlider, this, initialNoteSliderFill);
    // A double-click returns the slider to offset 0, which is position 0.5.
    noteSlider.setDoubleClickReturnValue(true, noteSliderPositionForOffset(0));
    noteSlider.bipolar = true;
    addAndMakeVisible(noteSlider);

    // Cleared before refreshData, so the bar starts out editing velocity.
    editLength = false;
    refreshData();
}

// Every setValue here uses dontSendNotification, because sliderValueChanged ends in refreshData
// and a notification would re-enter it.
void ZarnSequencerStep::refreshData()
{
    if (step == nullptr)
        return;

    const auto textColour = findColour(textColourId);
    stepNumberLabel.setText(juce::String(step->index + 1), juce::dontSendNotification);
    stepNumberLabel.setColour(juce::Label::textColourId, textColour);
    noteOffsetLabel.setColour(juce::Label::textColourId, textColour);
    noteOffsetLabel.setText(juce::String(step->noteoffset.load()), juce::dontSendNotification);

    stepMode = stepModeFor(*step);

    // Compared first, so a refresh with an unchanged theme does not repaint the bar.
    const auto barColour = findColour(editLength ? lengthBarColourId : velocityBarColourId).getARGB();
    if (barColour != valueBar.fillColour)
    {
        valueBar.fillColour = barColour;
        valueBar.repaint();
    }

    // In length mode the bar shows the square root of the length: a length of 0.25 sits at 0.5.
    valueBar.setValue(editLength ? valueBarPositionForLength(step->length.load())
                                 : (double)step->velocity.load(),
                      juce::dontSendNotification);
    noteSlider.setValue(noteSliderPositionForOffset(step->noteoffset.load()), juce::dontSendNotification);
    repaint();
}

// Neither setter repaints the cell itself; a caller that gets true must do so. setInactive also
// dims the children through applyChildAlpha.
bool ZarnSequencerStep::setInactive(bool shouldBeInactive)
{
    if (inactive == shouldBeInactive)
        return false;
    inactive = shouldBeInactive;
    applyChildAlpha();
    return true;
}

bool ZarnSequencerStep::setPlaying(bool shouldBePlaying)
{
    if (playing == shouldBePlaying)
        return false;
    playing = shouldBePlaying;
    return true;
}

void ZarnSequencerStep::applyChildAlpha()
{
    const float alpha = inactive ? inactiveChildAlpha : 1.0f;
    for (juce::Component* child : {(juce::Component*)&stepNumberLabel, (juce::Component*)&valueBar,
                                   (juce::Component*)&noteOffsetLabel, (juce::Component*)&noteSlider})
        child->setAlpha(alpha);
}

// A click below the number row plus one pixel cycles the mode 0, 1, 2, 3, 0. From pause (3) the
// next click gives 0, which clears all three flags. A click in the number row opens the menu.
void ZarnSequencerStep::mouseDown(const juce::MouseEvent& e)
{
    if (step == nullptr)
        return;

    if (e.getPosition().y > numberRowHeight + 1)
    {
        stepMode = (stepMode + 1) % 4;
        applyStepMode(*step, stepMode);
        // refreshData re-reads stepMode from the flags just written, so the glyph matches the
        // step.
        refreshData();
        return;
    }
    showOptionsMenu();
}

// The menu is asynchronous: it is anchored at the number label, at least as wide as the cell, and
// its result arrives later through the callback.
void ZarnSequencerStep::showOptionsMenu()
{
    createOptionsMenu().showMenuAsync(
        juce::PopupMenu::Options().withTargetComponent(&stepNumberLabel).withMinimumWidth(getWidth()),
        createMenuResultCallback(this));
}

juce::ModalComponentManager::Callback* ZarnSequencerStep::createMenuResultCallback(ZarnSequencerStep* cell)
{
    return juce::ModalCallbackFunction::forComponent(optionsMenuStaticCallback, cell);
}

juce::PopupMenu ZarnSequencerStep::createOptionsMenu()
{
    juce::PopupMenu generators;
    generators.addItem(randomNotesId, "Random Notes");
    generators.addItem(randomNotes1OctaveId, "Random Notes 1 Octave");
    generators.addItem(randomNotes2OctaveId, "Random Notes 2 Octave");
    generators.addItem(randomNotes3OctaveId, "Random Notes 3 Octave");
    generators.addItem(randomNotes4OctaveId, "Random Notes 4 Octave");
    generators.addItem(randomNotes5OctaveId, "Random Notes 5 Octave");
    generators.addItem(randomLengthId, "Random Note Length I");
    generators.addItem(randomLength2Id, "Random Note Length II");
    generators.addItem(randomVelocityId, "Random Velocity I");
    generators.addItem(randomVelocity2Id, "Random Velocity II");

    juce::PopupMenu menu;
    menu.addItem(octaveUpId, "Octave Up");
    menu.addItem(octaveDownId, "Octave Down");
    menu.addItem(deleteStepId, "Delete Step");
    menu.addItem(copyStepId, "Copy Step");
    menu.addItem(setVelocityGlobalId, "Set Velocity Global");
    menu.addItem(setLengthGlobalId, "Set Length Global");
    menu.addSubMenu("Random Pattern Generator", generators);
    return menu;
}

// The seed is the current time in milliseconds, so each use of a generator draws a new pattern.
// The broadcaster is told and the cell refreshed for every result, dismissal and single-step edits
// included.
void ZarnSequencerStep::optionsMenuStaticCallback(int itemId, ZarnSequencerStep* cell)
{
    if (cell == nullptr)
        return;

    if (cell->step != nullptr && cell->stepController != nullptr)
        applyMenuAction(itemId, *cell->stepController, cell->step->index, juce::Time::currentTimeMillis());

    if (cell->changeBroadcaster != nullptr)
        cell->changeBroadcaster->sendChangeMessage();
    cell->refreshData();
}

// The edit and global actions address all maxSteps entries, while the generators stop at
// getNumberOfSteps. Octave up and down touch one step and return false without setting changed,
// since the calling cell refreshes itself.
bool ZarnSequencerStep::applyMenuAction(int itemId, SequencerStepController& store, int stepIndex,
                                        juce::int64 randomSeed)
{
    constexpr int lastIndex = SequencerStepController::maxSteps - 1;
    const int i = SequencerStepController::clampStepIndex(stepIndex);
    auto& chosen = store.getStep(i);

    // Fills steps 0 .. n-1 with one random draw each; steps beyond the count stay as they are.
    const auto generate = [&store, randomSeed](auto&& writeStep)
    {
        juce::Random random(randomSeed);
        const int count = store.getNumberOfSteps();
        for (int j = 0; j < count; ++j)
            writeStep(store.getStep(j), random.nextDouble());
    };
    // Rounds r times range to whole octaves: with range 2 and r 0.7, floor(1.9) is 1, giving 12.
    // Results run from 0 to 12 times range.
    const auto octaves = [](double r, int range) { return 12 * (int)std::floor(r * range + 0.5); };

    switch (itemId)
    {
    case octaveUpId:
        // No bound is applied: past ±48 the slider sits at its end while the label shows the full
        // number.
        chosen.noteoffset = chosen.noteoffset.load() + 12;
        return false;
    case octaveDownId:
        chosen.noteoffset = chosen.noteoffset.load() - 12;
        return false;
    // Moves steps i+1 to the last one down by one place; the last step keeps its own values.
    case deleteStepId:
        for (int j = i; j < lastIndex; ++j)
            store.getStep(j).copyValuesFrom(store.getStep(j + 1));
        break;
    // Moves steps i to last-1 up by one place, so step i appears twice and the last step's old
    // values are dropped.
    case copyStepId:
        for (int j = lastIndex; j > i; --j)
            store.getStep(j).copyValuesFrom(store.getStep(j - 1));
        break;
    // Copies the chosen velocity to every one of the maxSteps steps, including those beyond the
    // count in use.
    case setVelocityGlobalId:
    {
        const float velocity = chosen.velocity;
        for (int j = 0; j <= lastIndex; ++j)
            store.getStep(j).velocity = velocity;
        break;
    }
    case setLengthGlobalId:
    {
        const float length = chosen.length;
        for (int j = 0; j <= lastIndex; ++j)
            store.getStep(j).length = length;
        break;
    }
    case randomNotesId:
        // Truncates toward zero: r 0.25 gives -24, and r 0.26 gives -23.04, so -23. Results run
        // from -48 to 47.
        generate([](SequencerStep& s, double r) { s.noteoffset = (int)(r * 96.0 - 48.0); });
        break;
    case randomNotes1OctaveId:
    case randomNotes2OctaveId:
    case randomNotes3OctaveId:
    case randomNotes4OctaveId:
    case randomNotes5OctaveId:
    {
        // Ids 13 to 16 give 1 to 4 octaves; the 5-octave item has id 19, so it is picked out by
        // name.
        const int range = itemId == randomNotes5OctaveId ? 5 : itemId - randomNotes1OctaveId + 1;
        generate([&octaves, range](SequencerStep& s, double r) { s.noteoffset = octaves(r, range); });
        break;
    }
    case randomLengthId:
        generate([](SequencerStep& s, double r) { s.length = (float)r; });
        break;
    case randomLength2Id:
        // Draws at or above 0.5 all give 0.9; the others give lengths from 0.1 up to just under
        // 0.6.
        generate([](SequencerStep& s, double r) { s.length = r >= 0.5 ? 0.9f : (float)(r + 0.1); });
        break;
    case randomVelocityId:
        generate([](SequencerStep& s, double r) { s.velocity = (float)r; });
        break;
    case randomVelocity2Id:
        // Every draw below 0.5 lands exactly on 0.5.
        generate([](SequencerStep& s, double r) { s.velocity = (float)juce::jmax(r, 0.5); });
        break;
    // Also reached by item 0, which the menu reports when it is dismissed.
    default:
        return false;
    }

    // Only the multi-step actions get here; the raised flag makes the row re-read every cell on
    // its next poll.
    store.changed = true;
    return true;
}

// The square root gives finer steps near short lengths: position 0.1 is length 0.01. Lengths at or
// below 0 map to 0 instead of a NaN.
double ZarnSequencerStep::valueBarPositionForLength(float length)
{
    return length <= 0.0f ? 0.0 : std::sqrt((double)length);
}

float ZarnSequencerStep::lengthForValueBarPosition(double position)
{
    return (float)(position * position);
}

// Linear mapping: offset -48 gives 0, offset 0 gives 0.5 and offset 12 gives 0.625.
double ZarnSequencerStep::noteSliderPositionForOffset(int noteOffset)
{
    return (noteOffset + noteSliderHalfRange) / (2.0 * noteSliderHalfRange);
}

// Example: offset 12 sits at 0.625, which snaps to 0.62 or 0.63. Then floor(59.52 - 47.5) and
// floor(60.48 - 47.5) both give 12, whereas subtracting 48 would turn 0.62 into 11.
int ZarnSequencerStep::offsetForNoteSliderPosition(double position)
{
    // Half a semitone below the slider's mapping, so that each offset's grid point floors back
    // onto that offset.
    return (int)std::floor(position * (2.0 * noteSliderHalfRange) - (noteSliderHalfRange - 0.5));
}

int ZarnSequencerStep::stepModeFor(const SequencerStep& s)
{
    if (s.pause)
        return 3;
    if (s.slide)
        return s.slideadsr ? 2 : 1;
    return 0;
}

// Mode 0, and any value outside 1 to 3, clears all three flags.
void ZarnSequencerStep::applyStepMode(SequencerStep& s, int mode)
{
    s.slide = mode == 1 || mode == 2;
    s.slideadsr = mode == 2;
    s.pause = mode == 3;
}

// Writes the slider position into the step through the mappings, and refreshData then reads it
// back. A bar at 0.5 in length mode stores 0.25 and shows 0.5 again.
void ZarnSequencerStep::sliderValueChanged(juce::Slider* slider)
{
    if (step == nullptr)
        return;

    const double value = slider->getValue();
    if (slider == &valueBar)
    {
        if (editLength)
            step->length = lengthForValueBarPosition(value);
        else
            step->velocity = (float)value;
    }
    else if (slider == &noteSlider)
    {
        step->noteoffset = offsetForNoteSliderPosition(value);
    }
    refreshData();
}

void ZarnSequencerStep::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Rows from the top: number 0 to 20, glyph painted at 22 to 42, bar 45 to 73, offset label 73
    // to 93, then the note slider.
    stepNumberLabel.setBounds(0, 0, w, numberRowHeight);
    valueBar.setBounds(0, 45, w, 28);
    noteOffsetLabel.setBounds(0, 73, w, 20);
    // Starts 2 below the offset label's top and overlaps it, so the number sits on the slider.
    noteSlider.setBounds(0, 75, w, h - 77);
}

void ZarnSequencerStep::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    // Painted in layers: background, number-row band, inactive veil over the whole cell, note name
    // in the bottom 20 pixels, then shade bands and the glyph.
    g.fillAll(findColour(backgroundColourId));

    // The playing step's number row takes the velocity bar colour at half alpha.
    g.setColour(playing ? findColour(velocityBarColourId).withAlpha(playingRowAlpha) : shadeColour);
    g.fillRect(0, 0, w, numberRowHeight);

    if (inactive)
    {
        g.setColour(findColour(inactiveColourId));
        g.fillRect(getLocalBounds());
    }

    if (step != nullptr)
    {
        g.setColour(findColour(textColourId));
        g.setFont(cellFont());
        g.drawText(getNoteNameForOffset(step->noteoffset.load()), 0, h - 20, w, 20,
                   juce::Justification::centred, true);
    }

    g.setColour(shadeColour);
    g.fillRect(0, glyphRowTop, w, glyphRowHeight);
    g.fillRect(0, 44, w, h - 42);

    auto glyphColour = findColour(juce::ComboBox::buttonColourId);
    if (inactive)
        glyphColour = glyphColour.withAlpha(inactiveGlyphAlpha);
    g.setColour(glyphColour);

    // The glyph is centred at half the width in rows 29 to 35. Pause draws two bars and returns
    // early; mode 2 is a hollow circle and the other modes a filled one.
    const float cx = (float)w * 0.5f;
    if (stepMode == 3)
    {
        g.fillRect(cx - 4.0f, 29.0f, 3.0f, 6.0f);
        g.fillRect(cx + 1.0f, 29.0f, 3.0f, 6.0f);
        return;
    }
    if (stepMode == 2)
        g.drawEllipse(cx - 3.0f, 29.0f, 6.0f, 6.0f, 1.0f);
    else
        g.fillEllipse(cx - 3.0f, 29.0f, 6.0f, 6.0f);

    if (stepMode == 1 || stepMode == 2)
    {
        juce::Path arc;
        // The angles are radians clockwise from the top, so the segment is symmetric about the
        // top; the 0.6 inner proportion turns it into a ring section.
        arc.addPieSegment(cx - 8.0f, 24.0f, 16.0f, 16.0f, -1.1775f, 1.1775f, 0.6f);
        g.fillPath(arc);
    }
}
