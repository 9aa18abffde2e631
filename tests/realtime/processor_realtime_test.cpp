#include <gtest/gtest.h>

#include "RealtimeGuard.h"
#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnMpeProcessor.h"
#include "engine/SynthEngine.h"

#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// Counts the blocks that did what real-time code must not do and remembers the first one.
class ViolatingBlocks
{
public:
    void startBlock() { before = realtime::counters().total(); }
    void endBlock(int block)
    {
        if (realtime::counters().total() != before && count++ == 0)
            first = juce::String("block ") + juce::String(block) + ": " + realtime::lastViolation();
    }
    int getCount() const { return count; }
    juce::String describe() const
    {
        const auto& c = realtime::counters();
        return "allocations " + juce::String(c.allocations.load()) + ", frees " +
               juce::String(c.frees.load()) + ", locks " + juce::String(c.locks.load()) + ", system calls " +
               juce::String(c.systemCalls.load()) + "; first: " + first;
    }

private:
    int before = 0;
    int count = 0;
    juce::String first;
};

// The plug-in as a host makes it: through the factory, prepared at 48 kHz.
std::unique_ptr<ZarnCore> makePreparedCore(int blockSize)
{
    std::unique_ptr<ZarnCore> core(dynamic_cast<ZarnCore*>(createPluginFilter()));
    if (core != nullptr)
    {
        core->setRateAndBufferSizeDetails(48000.0, blockSize);
        core->prepareToPlay(48000.0, blockSize);
    }
    return core;
}
} // namespace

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
    constexpr int blockSize = 256;
    const auto core = makePreparedCore(blockSize);
    ASSERT_NE(core, nullptr);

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
    ViolatingBlocks violations;
    for (int block = 0; block < 400; ++block)
    {
        midi.clear();
        const int note = 36 + (block * 7) % 48;
        midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)(30 + block % 90)), block % blockSize);
        midi.addEvent(juce::MidiMessage::noteOff(1, 36 + ((block + 40) * 7) % 48), (block * 3) % blockSize);
        midi.addEvent(juce::MidiMessage::pitchWheel(1, (block * 97) % 16384), 17);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, block % 128), 33);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, (block / 20) % 2 == 0 ? 127 : 0), 50);
        if (block % 50 == 10)
            midi.addEvent(juce::MidiMessage::programChange(1, block % 4), 60);
        if (block % 100 == 99)
            midi.addEvent(juce::MidiMessage::allNotesOff(1), 200);

        violations.startBlock();
        {
            // VST3 automation: parameter changes on the audio thread, just before the block. The
            // framework's parameter takes its listener lock there; nothing may allocate.
            realtime::RealtimeScope scope(false);
            for (int k = 0; k < 3; ++k)
            {
                auto* p = automated[random.nextInt(automated.size())];
                const auto id = p->getParameterID();
                if (id == paramPresetUp || id == paramPresetDown || id == paramMidiLearn ||
                    id == paramEngineOff)
                    continue;
                p->setValueNotifyingHost(random.nextFloat());
            }
        }
        {
            // Now and then the host bypasses the plug-in, which still takes the note-offs.
            realtime::RealtimeScope scope;
            if ((block / 37) % 3 == 1)
                core->processBlockBypassed(buffer, midi);
            else
                core->processBlock(buffer, midi);
        }
        violations.endBlock(block);
    }
    EXPECT_EQ(violations.getCount(), 0) << violations.describe();
}

// MPE on: notes start and end on member channels of the lower zone with their own bend, pressure
// and timbre, the master channel bends and holds the sustain pedal, a zone-layout message comes in
// now and then, and MPE is switched off and on again the way VST3 automation does it (on the audio
// thread, before the block). No block may allocate or lock.
TEST(ProcessorRealtime, MpeBlocksNeitherAllocateNorLock)
{
    constexpr int blockSize = 256;
    const auto core = makePreparedCore(blockSize);
    ASSERT_NE(core, nullptr);
    auto* mpeSwitch = core->getParams().getParameter(paramMpeEnabled);
    ASSERT_NE(mpeSwitch, nullptr);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(8192);

    // Warm-up blocks with MPE on (the first blocks take up the sample rate).
    mpeSwitch->setValueNotifyingHost(1.0f);
    for (int i = 0; i < 4; ++i)
    {
        midi.clear();
        core->processBlock(buffer, midi);
    }
    ASSERT_TRUE(core->getMpeProcessor().isMpeEnabled());

    // A zone-layout RPN on the master channel: 15 member channels, as set up already.
    const auto addZoneLayoutMessage = [&midi](int position)
    {
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 101, 0), position);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 100, 6), position);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 6, 15), position);
    };

    realtime::counters().reset();
    ViolatingBlocks violations;
    int mpeOnBlocks = 0;
    for (int block = 0; block < 300; ++block)
    {
        midi.clear();
        // Up to 12 notes at once, each on a member channel of its own, several on the same key.
        for (int k = 0; k < 3; ++k)
        {
            const int slot = (block * 3 + k) % 12;
            const int channel = 2 + slot;
            const int note = 48 + (slot % 4) * 5;
            const int at = (k * 83 + block) % blockSize;
            if ((block + slot) % 4 == 0)
                midi.addEvent(juce::MidiMessage::noteOn(channel, note, (juce::uint8)(40 + block % 80)), at);
            midi.addEvent(juce::MidiMessage::pitchWheel(channel, (block * 131 + k * 977) % 16384), at);
            midi.addEvent(juce::MidiMessage::channelPressureChange(channel, (block * 7 + k) % 128), at);
            midi.addEvent(juce::MidiMessage::controllerEvent(channel, 74, (block * 5 + k) % 128), at);
            if ((block + slot) % 4 == 2)
                midi.addEvent(juce::MidiMessage::noteOff(channel, note, (juce::uint8)64),
                              (at + 40) % blockSize);
        }
        midi.addEvent(juce::MidiMessage::pitchWheel(1, (block * 97) % 16384), 17);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, (block / 10) % 2 == 0 ? 0 : 127), 90);
        if (block % 40 == 39)
            addZoneLayoutMessage(120);
        if (block % 75 == 74)
            midi.addEvent(juce::MidiMessage::allNotesOff(1), 200);

        violations.startBlock();
        if (block % 60 == 30 || block % 60 == 35)
        {
            // Off for five blocks (the notes still held end), then on again.
            realtime::RealtimeScope scope(false);
            mpeSwitch->setValueNotifyingHost(block % 60 == 30 ? 0.0f : 1.0f);
        }
        if (core->getMpeProcessor().isMpeEnabled())
            ++mpeOnBlocks;
        {
            realtime::RealtimeScope scope;
            core->processBlock(buffer, midi);
        }
        violations.endBlock(block);
    }
    EXPECT_GT(mpeOnBlocks, 200);
    EXPECT_EQ(violations.getCount(), 0) << violations.describe();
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
