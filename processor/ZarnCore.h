#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ClapCapabilities.h"
#include "processor/api/PresetSelectorInterface.h"

#include <atomic>
#include <memory>

class Params;
class ZarnProperties;
class SynthEngine;
class ZarnMpeProcessor;
class ZarnMidiProcessorBase;
class ZarnAAXClientExtensions;
class KeyboardBridge;
struct MidiOutputProcessor;
namespace StateDocument
{
struct Text;
}
namespace PresetFolderLister
{
class BackgroundWalks;
}

// The plug-in's audio processor: the one object the VST3 and VST2 clients create, own and drive.
// It owns every processor-side object, builds them in a fixed order and runs the audio road of
// each block. The state and preset members live in ZarnCoreState.cpp, the per-sample MIDI
// dispatch in ZarnCoreMidiDispatch.cpp.
class ZarnCore : public juce::AudioProcessor,
                 public juce::ChangeBroadcaster,
                 public juce::AsyncUpdater,
                 public PresetSelectorInterface,
                 public clap_juce_audio_processor_capabilities
{
public:
    ZarnCore();
    ~ZarnCore() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override {}
    void reset() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // The host's bypass (the VST3 bypass parameter, the VST2 bypass call): silent output, the MIDI
    // passed through, and the engine still takes what ends a sound (ZarnCore.cpp).
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool supportsMPE() const override { return true; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;
    const juce::String getInputChannelName(int channelIndex) const override;
    const juce::String getOutputChannelName(int channelIndex) const override;
    bool isInputChannelStereoPair(int) const override { return true; }
    bool isOutputChannelStereoPair(int) const override { return true; }
    bool silenceInProducesSilenceOut() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int) override { return "default"; }
    void changeProgramName(int index, const juce::String& name) override;
    ZarnAAXClientExtensions& getAAXClientExtensions() { return *aaxExtensions; }

    // Host state and program chunks (ZarnCoreState.cpp).
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    void getCurrentProgramStateInformation(juce::MemoryBlock& destData) override;
    void setCurrentProgramStateInformation(const void* data, int sizeInBytes) override;

    //==============================================================================
    // Preset interface.
    virtual juce::String getProgramNameInternal() override;
    virtual juce::String getProgramFullPath() override;
    virtual void setProgramNameInternal(juce::String name) override;
    virtual void setProgramFullPath(juce::String path) override;
    virtual void loadPreset(juce::String path) override;
    virtual void savePreset(juce::String path) override;
    virtual juce::String getCurrentProgramStateInformationAsXml(juce::String programName) override;
    // The same document (a preset file's text, processor/StateDocument.h), and which metadata texts
    // had to be cut in it so that it reads back: a save that would cut them asks first.
    StateDocument::Text getCurrentProgramDocument(const juce::String& programName);
    virtual juce::String getDefaultPresetDirectory() override;
    virtual bool loadPresetByFile(juce::File file, bool nameFromFile, bool sequencerOnly) override;
    virtual void handleAsyncUpdate() override;
    virtual bool supportsDirectEvent(uint16_t space, uint16_t type) override;
    virtual void handleDirectEvent(const ClapNoteExpressionEvent& event, int sampleOffset) override;

    // Applies a preset document (ZarnCoreState.cpp).
    void setStateInformationFromXml(const juce::XmlElement& xml, bool sequencerOnly);

    //==============================================================================
    // The objects the processor owns, for the editor, the preset code and the tests.
    Params& getParams() { return *params; }
    ZarnProperties& getProperties() { return *properties; }
    SynthEngine& getSynthEngine() { return *synthEngine; }
    ZarnMpeProcessor& getMpeProcessor() { return *mpeProcessor; }
    ZarnMidiProcessorBase& getMidiProcessorBase() { return *midiProcessorBase; }
    MidiOutputProcessor& getMidiOutput() { return *midiOutput; }
    juce::MidiKeyboardState& getKeyboardState() { return keyboardState; }
    // The on-screen keyboards' lock-free way into the next block (the MPE keyboard posts to it).
    KeyboardBridge& getKeyboardBridge() { return *keyboardBridge; }
    float getEngineSampleRate() const { return sampleRate; }
    float getHostBpm() const { return hostBpm; }
    const juce::AudioPlayHead::CurrentPositionInfo& getPositionInfo() const { return positionInfo; }

private:
    // One block of either kind: the MIDI of `dispatched` reaches the engine, `buffer` gets its output.
    void renderBlock(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& dispatched);
    // Dispatches the MIDI events due at one sample (ZarnCoreMidiDispatch.cpp).
    void processMidiPerSample(int sampleIndex);
    void applySampleRate(float newRate);
    void readHostPosition();
    void stepClockFromHost();
    void sendMidiOutput(juce::MidiBuffer& midi);

    // Members in declaration order; the destructor releases them in the reverse order.
    std::unique_ptr<Params> params;
    juce::MidiKeyboardState keyboardState;
    std::unique_ptr<ZarnMpeProcessor> mpeProcessor;
    std::unique_ptr<ZarnAAXClientExtensions> aaxExtensions;
    std::unique_ptr<SynthEngine> synthEngine;
    std::unique_ptr<MidiOutputProcessor> midiOutput;
    std::unique_ptr<ZarnMidiProcessorBase> midiProcessorBase;
    float sampleRate = 44100.0f;
    // The host's rate as the last block saw it (audio thread): the engine takes a new rate once per
    // change of this, not of its float copy.
    double appliedHostRate = 44100.0;
    juce::MidiMessage currentMidiMessage;
    juce::AudioPlayHead::CurrentPositionInfo positionInfo;
    float hostBpm = 120.0f;
    std::unique_ptr<ZarnProperties> properties;
    // The on-screen keyboard's notes without its lock on the audio thread.
    std::unique_ptr<KeyboardBridge> keyboardBridge;
    // The events a bypassed block still dispatches; room reserved so the audio thread never grows it.
    static constexpr size_t bypassedEventsReserveBytes = 16 * 1024;
    juce::MidiBuffer bypassedEvents;
    // Written by the audio thread on a program change, read by handleAsyncUpdate.
    std::atomic<int> pendingProgramNumber{0};
    // Cleared when the processor goes: a program change that waits for the preset folder's first
    // listing asks again only while it exists (message thread).
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // Preset stepping walks the preset folder again on this after a change outside the plug-in.
    std::unique_ptr<PresetFolderLister::BackgroundWalks> presetFolderWalks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnCore)
};
