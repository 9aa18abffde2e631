/*
 * Adapts a running ZarnCore to StateDocumentTarget, so that the document reader and writer reach
 * the processor's state through one interface. Program name, path, category, preset metadata and
 * the MIDI-learn map go through Params. The lock mirrors, the tuning table and the tuning name
 * come from the engine's ParamHelper. Steps come from the auto controller's step store, and the
 * MPE settings from the MPE processor. Every call looks its store up again through the core
 * instead of caching a pointer. Step and MPE fields are loaded and stored one at a time, so a copy
 * is built field by field rather than taken as one snapshot.
 */
#include "processor/StateDocumentCore.h"

#include "engine/AutoVoiceController.h"
#include "engine/ParamHelper.h"
#include "engine/SequencerStepController.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "processor/Params.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnMpeProcessor.h"

namespace
{
// Follows the engine, then its voice controller, then its auto controller on every call. None of
// these pointers is tested here, so the whole chain must already exist.
SequencerStepController& stepStore(ZarnCore& core)
{
    return core.getSynthEngine().voiceController->autoController->getStepController();
}

// Dereferenced without a check, so the engine's ParamHelper must exist.
ParamHelper& engineBlock(ZarnCore& core)
{
    return *core.getSynthEngine().paramHelper;
}
} // namespace

juce::Array<juce::AudioProcessorParameter*> StateDocumentCore::getHostParameters()
{
    return core.getParameters();
}
juce::RangedAudioParameter* StateDocumentCore::findParameter(const juce::String& id)
{
    return core.getParams().getParameter(id);
}

juce::String StateDocumentCore::getProgramName()
{
    return core.getParams().getProgramName();
}
void StateDocumentCore::setProgramName(const juce::String& name)
{
    core.getParams().setProgramName(name);
}
juce::String StateDocumentCore::getProgramPath()
{
    return core.getParams().getProgramPath();
}
void StateDocumentCore::setProgramPath(const juce::String& path)
{
    // Goes through Params::setProgramPathFromDocument rather than the setProgramPath that
    // ZarnCore::setProgramFullPath uses.
    core.getParams().setProgramPathFromDocument(path);
}
juce::String StateDocumentCore::getProgramCategory()
{
    return core.getParams().getProgramCategory();
}
void StateDocumentCore::setProgramCategory(const juce::String& category)
{
    core.getParams().setProgramCategory(category);
}
PresetData StateDocumentCore::getPresetData()
{
    return core.getParams().getPresetData();
}
void StateDocumentCore::setPresetData(const PresetData& data)
{
    core.getParams().setPresetData(data);
}

int StateDocumentCore::getMidiMapEntry(int controller)
{
    return core.getParams().midiLearnMap.get(controller);
}
// Writes into Params' midiLearnMap as given; no range check on controller or index is made here.
void StateDocumentCore::setMidiMapEntry(int controller, int index)
{
    core.getParams().midiLearnMap.set(controller, index);
}

bool StateDocumentCore::isMidiLocked()
{
    return engineBlock(core).midiLock;
}
bool StateDocumentCore::isArpSeqLocked()
{
    return engineBlock(core).arpSeqLock;
}
bool StateDocumentCore::isTuningLocked()
{
    return engineBlock(core).tuningLocked;
}
bool StateDocumentCore::isMpeSettingsLocked()
{
    // Unlike the other three locks, which are plain ParamHelper fields, the MPE lock is an atomic
    // read with load().
    return core.getMpeProcessor().settingsLocked.load();
}

int StateDocumentCore::getNumberOfSteps()
{
    return stepStore(core).getNumberOfSteps();
}
void StateDocumentCore::setNumberOfSteps(int count)
{
    stepStore(core).setNumberOfSteps(count);
}

StateDocumentTarget::Step StateDocumentCore::getStep(int index)
{
    // Each field is loaded on its own, so a step that another thread writes meanwhile can come
    // back mixing fields from before and after that write.
    const auto& s = stepStore(core).getStep(index);
    return {s.noteoffset.load(), s.pause.load(),    s.slide.load(),
            s.slideadsr.load(),  s.velocity.load(), s.length.load()};
}

void StateDocumentCore::setStep(int index, const Step& step)
{
    // The step store reference is live, so each assignment below is a separate store into the
    // running engine.
    auto& s = stepStore(core).getStep(index);
    s.noteoffset = step.noteOffset;
    s.pause = step.pause;
    s.slide = step.slide;
    s.slideadsr = step.slideAdsr;
    s.velocity = step.velocity;
    s.length = step.length;
}

void StateDocumentCore::markStepsChanged()
{
    // Sets the same flag as ZarnCore::setCurrentProgram, which makes the sequencer editor re-read
    // the steps.
    stepStore(core).changed = true;
}

float StateDocumentCore::getTuning(int note)
{
    // The note is clamped to 0..numTuningEntries-1. Note 200 reads entry 127 and note -3 reads
    // entry 0, so the table is never indexed outside its bounds.
    return engineBlock(core).noteToPitch[juce::jlimit(0, numTuningEntries - 1, note)];
}

void StateDocumentCore::setTuning(int note, float semitones)
{
    // Same clamp on writing: setTuning(300, x) overwrites entry 127 instead of reaching past the
    // table.
    engineBlock(core).noteToPitch[juce::jlimit(0, numTuningEntries - 1, note)] = semitones;
}

juce::String StateDocumentCore::getTuningName()
{
    return engineBlock(core).getTuningName();
}
void StateDocumentCore::setTuningName(const juce::String& name)
{
    engineBlock(core).setTuningName(name);
}

StateDocumentTarget::MpeSettings StateDocumentCore::getMpeSettings()
{
    const auto& s = core.getMpeProcessor().mpeSettings;
    return {s.masterPitchbendRange.load(),
            s.crossfade1.load(),
            s.crossfade2.load(),
            s.rise.load(),
            s.fall.load(),
            s.bipolarTimbre.load(),
            s.pressureScale.load()};
}

void StateDocumentCore::setMpeSettings(const MpeSettings& settings)
{
    auto& s = core.getMpeProcessor().mpeSettings;
    s.masterPitchbendRange = settings.masterPitchbendRange;
    s.crossfade1 = settings.crossfade1;
    s.crossfade2 = settings.crossfade2;
    s.rise = settings.rise;
    s.fall = settings.fall;
    s.bipolarTimbre = settings.bipolarTimbre;
    s.pressureScale = settings.pressureScale;
}

void StateDocumentCore::sendMpeSettingsChanged()
{
    core.getMpeProcessor().sendStateChanged();
}

void StateDocumentCore::programApplied()
{
    // With one program, ZarnCore::setCurrentProgram(0) only flags the step store as changed, so
    // the editor picks up the steps just applied.
    core.setCurrentProgram(0);
}
void StateDocumentCore::documentApplied()
{
    // The processor's change broadcast, delivered to its change listeners.
    core.sendChangeMessage();
}
