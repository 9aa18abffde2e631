/*
 * Checks what the processor reports to the plugin framework: fixed answers about MIDI, programs,
 * channel names and buses, the output layouts it accepts, per-format identifiers and direct-event
 * hooks. It also checks that buffers with a channel count other than two come out silent, and that
 * editors can be created and destroyed repeatedly. Each test builds its own processor through the
 * exported factory function.
 */
#include <gtest/gtest.h>

#include "processor/ZarnAAXClientExtensions.h"
#include "processor/ZarnCore.h"

#include <memory>

// Defined by the plugin itself; each call returns a new processor, which the tests wrap in a
// unique_ptr.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
std::unique_ptr<ZarnCore> makeCore()
{
    // If the factory returned another processor type, the dynamic_cast would yield null, which the
    // first test asserts against.
    return std::unique_ptr<ZarnCore>(dynamic_cast<ZarnCore*>(createPluginFilter()));
}
} // namespace

TEST(CoreFramework, AnswersTheFrameworksQuestions)
{
    auto core = makeCore();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->getName(), "ZARN Quendel 7");
    EXPECT_EQ(core->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(core->acceptsMidi());
    EXPECT_TRUE(core->producesMidi());
    EXPECT_TRUE(core->supportsMPE());
    EXPECT_TRUE(core->hasEditor());
    EXPECT_FALSE(core->silenceInProducesSilenceOut());
    EXPECT_EQ(core->getNumPrograms(), 1);
    EXPECT_EQ(core->getCurrentProgram(), 0);
    // Index 5 is beyond the single program, and the name "default" is still expected.
    EXPECT_EQ(core->getProgramName(5), "default");
    // Channel names are the one-based channel numbers.
    EXPECT_EQ(core->getInputChannelName(0), "1");
    EXPECT_EQ(core->getOutputChannelName(1), "2");
    EXPECT_TRUE(core->isInputChannelStereoPair(3));
    EXPECT_TRUE(core->isOutputChannelStereoPair(0));
    EXPECT_EQ(core->getBusCount(true), 0);
    ASSERT_EQ(core->getBusCount(false), 1);
    EXPECT_EQ(core->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(core->getTotalNumOutputChannels(), 2);
}

TEST(CoreFramework, AcceptsOnlyAStereoMainOutput)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        std::vector<Set> outputs;
        std::vector<Set> inputs;
        bool supported;
    };
    // Only the output buses decide. An input bus does not spoil stereo, extra outputs after a
    // stereo main are allowed, and a layout with no output bus is rejected.
    const Case cases[] = {
        {"stereo", {Set::stereo()}, {}, true},
        {"stereo with a mono input", {Set::stereo()}, {Set::mono()}, true},
        {"stereo then mono aux", {Set::stereo(), Set::mono()}, {}, true},
        {"mono", {Set::mono()}, {}, false},
        {"quadraphonic", {Set::quadraphonic()}, {}, false},
        {"disabled", {Set::disabled()}, {}, false},
        {"no output bus", {}, {Set::stereo()}, false},
    };
    auto core = makeCore();
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        for (const auto& set : c.outputs)
            layout.outputBuses.add(set);
        for (const auto& set : c.inputs)
            layout.inputBuses.add(set);
        EXPECT_EQ(core->isBusesLayoutSupported(layout), c.supported) << c.name;
    }
}

TEST(CoreFramework, AaxIdsAndClapHooks)
{
    auto core = makeCore();
    const auto stereo = juce::AudioChannelSet::stereo();
    // Compared as plain integers: a stereo main input and an empty one with the last flag set must
    // give different identifiers.
    EXPECT_EQ(core->getAAXClientExtensions().getPluginIDForMainBusConfig(stereo, stereo, false), 1784897889);
    EXPECT_EQ(core->getAAXClientExtensions().getPluginIDForMainBusConfig({}, stereo, true), 1786339681);
    // Only the pair 0 and 4 is accepted; changing either argument gives false.
    EXPECT_TRUE(core->supportsDirectEvent(0, 4));
    EXPECT_FALSE(core->supportsDirectEvent(1, 4));
    EXPECT_FALSE(core->supportsDirectEvent(0, 3));
}

TEST(CoreFramework, ChannelCountsOtherThanStereoGiveSilence)
{
    for (int channels : {1, 4})
    {
        SCOPED_TRACE(channels);
        auto core = makeCore();
        core->setRateAndBufferSizeDetails(48000.0, 256);
        core->prepareToPlay(48000.0, 256);
        juce::AudioBuffer<float> buffer(channels, 256);
        // Twenty blocks are run with a note started in the first, and the buffer is refilled with
        // 0.5 each time. A zero magnitude means the processor overwrote the input and produced
        // nothing.
        for (int block = 0; block < 20; ++block)
        {
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, 256);
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
            core->processBlock(buffer, midi);
            EXPECT_EQ(buffer.getMagnitude(0, 256), 0.0f);
        }
    }
}

TEST(CoreFramework, EditorsComeAndGoWhileTheProcessorLives)
{
    auto core = makeCore();
    for (int i = 0; i < 10; ++i)
    {
        // The test owns the returned editor. After reset the processor must report no active
        // editor, so the next call builds a fresh one.
        std::unique_ptr<juce::AudioProcessorEditor> editor(core->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        EXPECT_GT(editor->getWidth(), 0);
        editor.reset();
        EXPECT_EQ(core->getActiveEditor(), nullptr);
    }
}
