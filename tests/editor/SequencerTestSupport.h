#pragma once

#include "controls/ControlsTestSupport.h"
#include "editor/ZarnSequencer.h"
#include "editor/ZarnSequencerStep.h"
#include "engine/SequencerStep.h"
#include "engine/SequencerStepController.h"
#include "look/ZarnLookAndFeel.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Shared set-up of the step-editor tests: a theme with distinct colours for every id the editor
// paints with, a bare step store, and the frame built on it at its panel size.
namespace SequencerTest
{
const juce::Colour panel(0xff919090);
const juce::Colour foreground(0xff333232);
const juce::Colour text(0xff202020);
const juce::Colour inactiveFill(0xff5a6a7a);
const juce::Colour lengthBar(0xff2e8b57);
const juce::Colour velocityBar(0xffd2691e);
const juce::Colour glyph(0xff101080);

inline ZarnLookAndFeel& installTheme()
{
    auto& look = ControlsTest::installTheme(panel, foreground);
    look.setColour(ZarnSequencerStep::textColourId, text);
    look.setColour(ZarnSequencerStep::inactiveColourId, inactiveFill);
    look.setColour(ZarnSequencerStep::lengthBarColourId, lengthBar);
    look.setColour(ZarnSequencerStep::velocityBarColourId, velocityBar);
    look.setColour(juce::ComboBox::buttonColourId, glyph);
    return look;
}

// The frame over a store of its own, laid out at the panel's size (588 x 150).
struct Editor
{
    Editor()
    {
        installTheme();
        store.numberOfSteps = SequencerStepController::maxSteps;
        store.changed = false;
        frame = std::make_unique<ZarnSequencer>(&broadcaster, store);
        frame->setBounds(0, 0, 588, 150);
    }

    ZarnSequencerSteps& row() { return *frame->stepRow; }
    ZarnSequencerStep& cell(int k) { return row().cells[(size_t)k]; }
    int boundIndex(int k) { return cell(k).step->index; }

    // A press and release of an arrow, as the mouse would do it.
    void click(juce::Component& arrow)
    {
        arrow.mouseDown(ControlsTest::mouseAt(arrow, {5.0f, 5.0f}));
        arrow.mouseUp(ControlsTest::mouseAt(arrow, {5.0f, 5.0f}));
    }
    void pageLeft() { click(frame->pageLeftButton); }
    void pageRight() { click(frame->pageRightButton); }
    // The sequencer moves on, and the row's 50 ms poll sees it.
    void play(int stepIndex)
    {
        store.currentStep = stepIndex;
        row().timerCallback();
    }

    SequencerStepController store;
    juce::ChangeBroadcaster broadcaster;
    std::unique_ptr<ZarnSequencer> frame;
};

// The six values of a step that edits and copies move around, for comparisons.
struct StepValues
{
    bool slide, slideadsr, pause;
    int noteoffset;
    float velocity, length;

    static StepValues of(const SequencerStep& s)
    {
        return {s.slide, s.slideadsr, s.pause, s.noteoffset, s.velocity, s.length};
    }
    bool operator==(const StepValues& o) const
    {
        return slide == o.slide && slideadsr == o.slideadsr && pause == o.pause &&
               noteoffset == o.noteoffset && velocity == o.velocity && length == o.length;
    }
};

// Gives every step of the store distinct values, so that moves and copies show.
inline void fillDistinct(SequencerStepController& store)
{
    for (int i = 0; i < SequencerStepController::maxSteps; ++i)
    {
        auto& s = store.getStep(i);
        s.noteoffset = i - 40;
        s.velocity = (float)i / 100.0f;
        s.length = 1.0f - (float)i / 200.0f;
        s.slide = i % 3 == 0;
        s.slideadsr = i % 5 == 0;
        s.pause = i % 7 == 0;
    }
}
} // namespace SequencerTest

#include "engine/ArpSeqClock.h"
#include "engine/AutoVoiceController.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "processor/ZarnCore.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace SequencerTest
{
// The processor as a host makes it (its settings and presets go to the test's own home folder).
inline std::unique_ptr<ZarnCore> makeCore()
{
    return std::unique_ptr<ZarnCore>(dynamic_cast<ZarnCore*>(createPluginFilter()));
}

inline AutoVoiceController& autoController(ZarnCore& core)
{
    return *core.getSynthEngine().voiceController->autoController;
}

inline SequencerStepController& stepsOf(ZarnCore& core)
{
    return autoController(core).getStepController();
}

// With QUENDEL_SAVE_IMAGES=1 in the environment, writes a rendered image to
// <build>/test-output/editor/<name>.png for a person to look at.
inline void saveForViewing(const juce::Image& image, const juce::String& name)
{
    if (juce::SystemStats::getEnvironmentVariable("QUENDEL_SAVE_IMAGES", {}) != "1")
        return;
    const auto file = testpaths::buildFolder().getChildFile("test-output/editor/" + name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// Runs the message loop until `done` holds; false after 20 s (a hang guard, not a timing bound).
inline bool pumpUntil(const std::function<bool()>& done)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 20000;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

inline void pumpFor(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

// A fresh empty folder under the temporary folder, removed with the object.
struct ScratchFolder
{
    ScratchFolder() : folder(juce::File::createTempFile("quendel-seq-test")) { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    juce::Array<juce::File> files() const { return folder.findChildFiles(juce::File::findFiles, false); }
    juce::File folder;
};
} // namespace SequencerTest
