#include <gtest/gtest.h>

#include "RealtimeGuard.h"
#include "processor/Params.h"
#include "processor/ZarnConstants.h"
#include "processor/ZarnCore.h"
#include "engine/SynthEngine.h"

#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

TEST(RealtimeGuard, CountsWhatRealtimeCodeMustNotDo)
{
    realtime::counters().reset();
    {
        realtime::RealtimeScope scope;
        auto* p = new int(3);
        asm volatile("" : : "r"(p) : "memory"); // keep the compiler from eliding the pair
        delete p;
    }
    EXPECT_GE(realtime::counters().allocations.load(), 1);
    EXPECT_GE(realtime::counters().frees.load(), 1);

    realtime::counters().reset();
    auto* outside = new int(4);
    delete outside;
    EXPECT_EQ(realtime::counters().total(), 0);
}

// Plays notes, bends, moves the modulation wheel and sustain, changes parameters the way VST3
// automation does (on the audio thread, before the block), learns a controller and sends program
// changes, and checks that no block allocates, locks or makes a blocking call.
TEST(ProcessorRealtime, BlocksNeitherAllocateNorLock)
{
    std::unique_ptr<ZarnCore> core(dynamic_cast<ZarnCore*>(createPluginFilter()));
    ASSERT_NE(core, nullptr);
    constexpr int blockSize = 256;
    core->setRateAndBufferSizeDetails(48000.0, blockSize);
    core->prepareToPlay(48000.0, blockSize);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);

    // The first blocks take up the sample rate; allocation is allowed there.
    for (int i = 0; i < 4; ++i)
    {
        midi.clear();
        core->processBlock(buffer, midi);
    }

    auto& params = core->getParams();
    juce::Array<juce::RangedAudioParameter*> automated;
    for (int i = 0; i < Params::numHostParameters; ++i)
        if (auto* p = params.getParameterByIndex(i))
            automated.add(p);

    juce::Random random(3);
    realtime::counters().reset();
    int violatingBlocks = 0;
    juce::String firstViolation;
    for (int block = 0; block < 400; ++block)
    {
        midi.clear();
        const int note = 36 + (block * 7) % 48;
        midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) (30 + block % 90)), block % blockSize);
        midi.addEvent(juce::MidiMessage::noteOff(1, 36 + ((block + 40) * 7) % 48), (block * 3) % blockSize);
        midi.addEvent(juce::MidiMessage::pitchWheel(1, (block * 97) % 16384), 17);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, block % 128), 33);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, (block / 20) % 2 == 0 ? 127 : 0), 50);
        if (block % 50 == 10)
            midi.addEvent(juce::MidiMessage::programChange(1, block % 4), 60);
        if (block % 100 == 99)
            midi.addEvent(juce::MidiMessage::allNotesOff(1), 200);

        const int before = realtime::counters().total();
        {
            // VST3 automation: parameter changes on the audio thread, just before the block. The
            // framework's parameter takes its listener lock there; nothing may allocate.
            realtime::RealtimeScope scope(false);
            for (int k = 0; k < 3; ++k)
            {
                auto* p = automated[random.nextInt(automated.size())];
                const auto id = p->getParameterID();
                // With MPE on, the framework's MPE instrument takes its own lock for every note and
                // expression event; this test covers the MIDI road with MPE off.
                if (id == paramPresetUp || id == paramPresetDown || id == paramMidiLearn || id == paramEngineOff
                    || id == paramMpeEnabled)
                    continue;
                p->setValueNotifyingHost(random.nextFloat());
            }
        }
        {
            realtime::RealtimeScope scope;
            core->processBlock(buffer, midi);
        }
        if (realtime::counters().total() != before && violatingBlocks++ == 0)
            firstViolation = juce::String("block ") + juce::String(block) + ": " + realtime::lastViolation();
    }
    EXPECT_EQ(violatingBlocks, 0) << "allocations " << realtime::counters().allocations.load() << ", frees "
                                  << realtime::counters().frees.load() << ", locks "
                                  << realtime::counters().locks.load() << ", system calls "
                                  << realtime::counters().systemCalls.load() << "; first: " << firstViolation;
}

// "presetup" and "presetdown" arrive on the audio thread with VST3 hosts. What the engine does with
// them there must neither lock (a timer start takes the framework's timer lock) nor allocate; the
// step itself happens later on the message thread.
TEST(ProcessorRealtime, PresetStepRequestsOnTheAudioThreadNeitherAllocateNorLock)
{
    std::unique_ptr<ZarnCore> core(dynamic_cast<ZarnCore*>(createPluginFilter()));
    ASSERT_NE(core, nullptr);
    auto& engine = core->getSynthEngine();
    realtime::counters().reset();
    {
        realtime::RealtimeScope scope;
        for (int i = 0; i < 10; ++i)
        {
            engine.parameterChanged(i % 2 == 0 ? paramPresetUp : paramPresetDown, 1.0f);
            engine.parameterChanged(i % 2 == 0 ? paramPresetUp : paramPresetDown, 0.0f);
        }
    }
    EXPECT_EQ(realtime::counters().total(), 0) << "first: " << realtime::lastViolation();
}
