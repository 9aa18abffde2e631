#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A silent processor that only carries a parameter tree: the registry's parameters the host must
// never see (pitch and modulation wheel), and the engine tests' stand-in trees. It is never prepared,
// played or shown.
class AudioProcessorDummy : public juce::AudioProcessor
{
public:
    AudioProcessorDummy()
        : juce::AudioProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), false)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), false))
    {
    }

    ~AudioProcessorDummy() override = default;

    const juce::String getName() const override { return {}; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioProcessorDummy)
};
