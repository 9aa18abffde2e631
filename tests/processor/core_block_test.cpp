#include <gtest/gtest.h>

#include "engine/AutoVoiceController.h"
#include "engine/SequencerStepController.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
struct Event
{
    int position;
    juce::MidiMessage message;
};

class CoreBlock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core.reset(dynamic_cast<ZarnCore*>(createPluginFilter()));
        core->setRateAndBufferSizeDetails(48000.0, blockSize);
        core->prepareToPlay(48000.0, blockSize);
    }

    std::vector<Event> runBlock(const std::vector<Event>& input)
    {
        juce::MidiBuffer midi;
        for (const auto& e : input)
            midi.addEvent(e.message, e.position);
        buffer.clear();
        core->processBlock(buffer, midi);
        std::vector<Event> output;
        for (const auto m : midi)
            output.push_back({m.samplePosition, m.getMessage()});
        return output;
    }

    void setMidiOutputDisabled(bool disabled) { core->getProperties().setMidiOutputDisabled(disabled); }

    std::atomic<bool>& stepStoreChanged()
    {
        return core->getSynthEngine().voiceController->autoController->getStepController().changed;
    }

    static constexpr int blockSize = 256;
    std::unique_ptr<ZarnCore> core;
    juce::AudioBuffer<float> buffer{2, blockSize};
};
} // namespace

// Output on (default): the host receives exactly the voices' notes where they were produced, not
// the incoming events.
TEST_F(CoreBlock, MidiOutputCarriesTheVoicesNotesInPlaceOfTheInput)
{
    runBlock({});
    const auto out = runBlock({{40, juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)},
                               {90, juce::MidiMessage::controllerEvent(1, 7, 100)}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].message.isNoteOn());
    EXPECT_EQ(out[0].message.getNoteNumber(), 60);
    EXPECT_EQ(out[0].position, 40);

    const auto off = runBlock({{7, juce::MidiMessage::noteOff(1, 60)}});
    ASSERT_EQ(off.size(), 1u);
    EXPECT_TRUE(off[0].message.isNoteOff());
    EXPECT_EQ(off[0].position, 7);
}

// Output off: the input passes through untouched and the voices' notes of those blocks are never
// sent, also not after the switch is turned back on; later notes keep their own positions.
TEST_F(CoreBlock, MidiOutputDisabledPassesTheInputAndDropsTheVoicesNotes)
{
    runBlock({});
    setMidiOutputDisabled(true);
    const std::vector<Event> input{{5, juce::MidiMessage::noteOn(1, 64, (juce::uint8)90)},
                                   {100, juce::MidiMessage::controllerEvent(1, 7, 33)}};
    const auto out = runBlock(input);
    ASSERT_EQ(out.size(), input.size());
    for (size_t i = 0; i < out.size(); ++i)
    {
        EXPECT_EQ(out[i].position, input[i].position);
        EXPECT_TRUE(out[i].message.getDescription() == input[i].message.getDescription());
    }

    setMidiOutputDisabled(false);
    const auto next = runBlock({{30, juce::MidiMessage::noteOff(1, 64)}});
    ASSERT_EQ(next.size(), 1u);
    EXPECT_TRUE(next[0].message.isNoteOff());
    EXPECT_EQ(next[0].position, 30);
}

TEST_F(CoreBlock, ANewSampleRateIsAppliedOnceByTheNextBlock)
{
    EXPECT_EQ(core->getEngineSampleRate(), 44100.0f); // until a block sees the host's rate
    runBlock({});
    EXPECT_EQ(core->getEngineSampleRate(), 48000.0f);
    EXPECT_TRUE(stepStoreChanged().load());

    stepStoreChanged() = false;
    runBlock({});
    EXPECT_FALSE(stepStoreChanged().load()) << "the same rate must not re-initialise anything";

    // prepareToPlay only resets the pitch-wheel bend; the rate follows with the next block.
    core->setRateAndBufferSizeDetails(96000.0, blockSize);
    core->prepareToPlay(96000.0, blockSize);
    EXPECT_EQ(core->getEngineSampleRate(), 48000.0f);
    runBlock({});
    EXPECT_EQ(core->getEngineSampleRate(), 96000.0f);
    EXPECT_TRUE(stepStoreChanged().load());
}

// A host's rate that a float cannot hold never equals the engine's float copy: it is applied once
// per change of the host's rate all the same, not again at every block.
TEST_F(CoreBlock, ARateAFloatCannotHoldIsAppliedOncePerChange)
{
    for (const double rate : {48000.001, 96000.1, 44100.00000001, 48000.0})
    {
        SCOPED_TRACE(rate);
        core->setRateAndBufferSizeDetails(rate, blockSize);
        core->prepareToPlay(rate, blockSize);
        stepStoreChanged() = false;
        runBlock({});
        EXPECT_EQ(core->getEngineSampleRate(), (float)rate);
        EXPECT_TRUE(stepStoreChanged().load()) << "the new rate is applied";
        stepStoreChanged() = false;
        for (int block = 0; block < 3; ++block)
            runBlock({});
        EXPECT_FALSE(stepStoreChanged().load()) << "the same rate must not re-initialise anything";
    }
}

TEST_F(CoreBlock, AfterConstructionNoProgramFileIsNamed)
{
    EXPECT_EQ(core->getProgramFullPath(), "");
    EXPECT_EQ(core->getHostBpm(), 120.0f);
}
