/*
 * Provides shared test fixtures for the processor state tests. ScopedTemporaryHome swaps HOME for
 * a fresh temporary folder for the fixture's lifetime, so a processor built inside a test writes
 * its settings and presets there; it must be constructed before any such processor.
 * FakeStateTarget answers the StateDocumentTarget calls using a real Params registry on a dummy
 * processor, with plain arrays and fields standing in for the engine's steps, tuning and MPE
 * stores, and with counters that show which notifications a document apply sent. RecordingLoader
 * answers PresetSelectorInterface, recording every file that preset stepping asks for and failing
 * for the files listed as unreadable.
 */
#pragma once

// Fixtures shared by the state, settings and preset-stepping tests.

#include "processor/api/AudioProcessorDummy.h"
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/Params.h"
#include "processor/api/PresetSelectorInterface.h"
#include "processor/StateDocument.h"
#include "processor/StateDocumentTarget.h"

#include <array>
#include <cstdlib>

namespace statetest
{
// Points HOME at a fresh folder for one test, so settings files and preset folders start empty.
class ScopedTemporaryHome
{
public:
    // createTempFile yields a fresh, unused path, which then becomes the folder. setenv overwrites
    // any HOME already set.
    ScopedTemporaryHome()
    {
        if (const char* old = std::getenv("HOME"))
            previous = old;
        folder = juce::File::createTempFile("quendel-home");
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    // Puts back the HOME seen at construction, then deletes the temporary folder without following
    // symbolic links.
    ~ScopedTemporaryHome()
    {
        setenv("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively(false);
    }
    const juce::File& get() const { return folder; }
    // The settings file and preset folder paths that the processor is expected to use under HOME.
    juce::File settingsFile() const { return folder.getChildFile(".nivomark/ZARN-Quendel-7.xml"); }
    juce::File defaultPresetFolder() const { return folder.getChildFile(".nivomark/ZARN-Quendel-7/presets"); }

private:
    juce::String previous;
    juce::File folder;
};

// A processor that only carries the real parameter registry.
using ParameterCarrier = AudioProcessorDummy;

// The real parameter registry with the engine's stores replaced by plain ones. Its lock flags
// follow the parameters the way the engine's mirrors do.
class FakeStateTarget : public StateDocumentTarget
{
public:
    // Entry n starts at n semitones, the identity table that a fresh engine holds.
    FakeStateTarget()
    {
        for (int n = 0; n < numTuningEntries; ++n)
            tuning[(size_t)n] = (float)n;
    }

    juce::Array<juce::AudioProcessorParameter*> getHostParameters() override
    {
        return carrier.getParameters();
    }
    juce::RangedAudioParameter* findParameter(const juce::String& id) override
    {
        return params.getParameter(id);
    }
    juce::String getProgramName() override { return params.getProgramName(); }
    void setProgramName(const juce::String& name) override { params.setProgramName(name); }
    juce::String getProgramPath() override { return params.getProgramPath(); }
    void setProgramPath(const juce::String& path) override { params.setProgramPath(path); }
    juce::String getProgramCategory() override { return params.getProgramCategory(); }
    void setProgramCategory(const juce::String& category) override { params.setProgramCategory(category); }
    PresetData getPresetData() override { return params.getPresetData(); }
    void setPresetData(const PresetData& data) override { params.setPresetData(data); }
    int getMidiMapEntry(int controller) override { return params.midiLearnMap.get(controller); }
    // ASSERT_TRUE returns from this void function on failure, so an out-of-range controller is
    // reported and never written.
    void setMidiMapEntry(int controller, int index) override
    {
        ASSERT_TRUE(controller >= 0 && controller < numMidiMapSlots);
        params.midiLearnMap.set(controller, index);
    }
    // The MIDI and sequencer locks follow their parameters with a 0.5 threshold, as the engine's
    // mirrors do. The tuning and MPE locks are plain flags that tests set.
    bool isMidiLocked() override { return params.getValue("midilock") > 0.5f; }
    bool isArpSeqLocked() override { return params.getValue("arpseqlock") > 0.5f; }
    bool isTuningLocked() override { return tuningLocked; }
    bool isMpeSettingsLocked() override { return mpeLocked; }
    int getNumberOfSteps() override { return numberOfSteps; }
    // EXPECT rather than ASSERT: an out-of-range count fails the test but is still stored.
    void setNumberOfSteps(int count) override
    {
        EXPECT_TRUE(count >= 1 && count <= numSteps) << count;
        numberOfSteps = count;
    }
    // at() throws std::out_of_range for a bad index instead of reading past the array.
    Step getStep(int index) override { return steps.at((size_t)index); }
    void setStep(int index, const Step& step) override { steps.at((size_t)index) = step; }
    // The counters record how many of each notification a document apply sent.
    void markStepsChanged() override { ++stepsChangedCount; }
    float getTuning(int note) override { return tuning.at((size_t)note); }
    void setTuning(int note, float semitones) override { tuning.at((size_t)note) = semitones; }
    juce::String getTuningName() override { return tuningName; }
    void setTuningName(const juce::String& name) override { tuningName = name; }
    MpeSettings getMpeSettings() override { return mpe; }
    void setMpeSettings(const MpeSettings& s) override { mpe = s; }
    void sendMpeSettingsChanged() override { ++mpeMessages; }
    void programApplied() override { ++programAppliedCount; }
    void documentApplied() override { ++documentAppliedCount; }

    // Both helpers work on normalised 0..1 values.
    float value(const juce::String& id) { return params.getParameter(id)->getValue(); }
    void set(const juce::String& id, float normalised)
    {
        params.getParameter(id)->setValueNotifyingHost(normalised);
    }

    // Must stay declared before params, which is built from it, because members initialise in
    // declaration order.
    ParameterCarrier carrier;
    Params params{carrier};
    int numberOfSteps = 16;
    std::array<Step, numSteps> steps{};
    std::array<float, numTuningEntries> tuning{};
    juce::String tuningName;
    MpeSettings mpe;
    bool tuningLocked = false;
    bool mpeLocked = false;
    int stepsChangedCount = 0;
    int mpeMessages = 0;
    int programAppliedCount = 0;
    int documentAppliedCount = 0;
};

inline std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    return juce::parseXML(text);
}
// A preset loader that records what preset stepping asks it to load.
class RecordingLoader : public PresetSelectorInterface
{
public:
    // A folder gets a trailing "/", while a string path is kept as given, so tests can also try
    // paths without the separator.
    explicit RecordingLoader(const juce::File& folder) : folderPath(folder.getFullPathName() + "/") {}
    explicit RecordingLoader(juce::String path) : folderPath(std::move(path)) {}

    juce::String getDefaultPresetDirectory() override { return folderPath; }
    juce::String getProgramFullPath() override { return current; }
    // Stepping is expected always to name from the file and to load full presets. Every attempt is
    // recorded, and a file listed as unreadable returns false before current changes.
    bool loadPresetByFile(juce::File file, bool nameFromFile, bool sequencerOnly) override
    {
        EXPECT_TRUE(nameFromFile);
        EXPECT_FALSE(sequencerOnly);
        loads.add(file);
        if (unreadable.contains(file))
            return false;
        current = file.getFullPathName();
        return true;
    }
    juce::String getCurrentProgramStateInformationAsXml(juce::String) override { return {}; }
    void loadPreset(juce::String) override {}
    void savePreset(juce::String) override {}
    juce::String getProgramNameInternal() override { return {}; }
    // Shares the field that successful loads update.
    void setProgramFullPath(juce::String path) override { current = path; }
    void setProgramNameInternal(juce::String) override {}

    juce::String folderPath;
    juce::String current;
    juce::Array<juce::File> loads;
    // Files whose load fails, as an unreadable preset's does: nothing changes.
    juce::Array<juce::File> unreadable;
};

} // namespace statetest
