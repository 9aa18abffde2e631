// A host may restore a state (a VST2 chunk: the framework's VST2 client takes no lock around it) on
// its own thread while the audio thread is inside a block. Where in the block the restore lands is a
// matter of timing; the notes must not depend on it. The interleaving is forced, not hoped for: the
// audio thread itself waits, at a chosen sample, while another thread restores.

#include <gtest/gtest.h>

#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
constexpr double rate = 48000.0;
constexpr int blockLength = 256;
constexpr int numBlocks = 40;
// The block whose first sample presses the key; the restore lands in it or just before it.
constexpr int noteBlock = 4;
// Where inside that block: after the key's sample has been dispatched and rendered.
constexpr int restoreSample = 1;

enum class Restore
{
    never,
    beforeTheBlock, // on another thread, between two blocks
    insideTheBlock  // on another thread, while the audio thread is at `restoreSample`
};

struct Scenario
{
    const char* name;
    std::vector<std::pair<juce::String, float>> parameters; // plain values
    // The restored state's own changes (plain values) against the state the instance had.
    std::vector<std::pair<juce::String, float>> restoredChanges;
};

std::unique_ptr<ZarnCore> makeCore(const Scenario& scenario)
{
    std::unique_ptr<ZarnCore> core(dynamic_cast<ZarnCore*>(createPluginFilter()));
    core->setRateAndBufferSizeDetails(rate, blockLength);
    core->prepareToPlay(rate, blockLength);
    // Synchronous parameter changes from the MIDI: the mod wheel's listener runs inside the block.
    core->setNonRealtime(true);
    for (const auto& [id, plain] : scenario.parameters)
    {
        auto* parameter = core->getParams().getParameter(id);
        EXPECT_NE(parameter, nullptr) << id;
        if (parameter != nullptr)
            parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
    }
    return core;
}

juce::MemoryBlock stateToRestore(const Scenario& scenario)
{
    auto source = makeCore(scenario);
    for (const auto& [id, plain] : scenario.restoredChanges)
    {
        auto* parameter = source->getParams().getParameter(id);
        EXPECT_NE(parameter, nullptr) << id;
        if (parameter != nullptr)
            parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
    }
    juce::MemoryBlock state;
    source->getStateInformation(state);
    return state;
}

// The restore on a thread of its own, started and waited for by whoever calls it.
void restoreOnAnotherThread(ZarnCore& core, const juce::MemoryBlock& state)
{
    std::thread host([&] { core.setStateInformation(state.getData(), (int)state.getSize()); });
    host.join();
}

// The mod wheel's listener: the hook through which the audio thread, at the sample of a mod
// wheel message, lets another thread restore and waits for it.
class RestoreAtModWheel : public juce::AudioProcessorParameter::Listener
{
public:
    RestoreAtModWheel(ZarnCore& c, const juce::MemoryBlock& s) : core(c), state(s) {}

    void parameterValueChanged(int, float) override
    {
        if (armed.exchange(false))
        {
            restoreOnAnotherThread(core, state);
            ++restores;
        }
    }
    void parameterGestureChanged(int, bool) override {}

    ZarnCore& core;
    const juce::MemoryBlock& state;
    std::atomic<bool> armed{false};
    int restores = 0;
};

// One key pressed at the first sample of `keyBlock` and held to the end; a mod wheel message (the
// value it already has) at `restoreSample` of `restoreBlock`. Returns the left channel.
std::vector<float> render(const Scenario& scenario, Restore restore, int keyBlock = noteBlock,
                          int restoreBlock = noteBlock)
{
    auto core = makeCore(scenario);
    const auto state = stateToRestore(scenario);
    RestoreAtModWheel hook(*core, state);
    auto* wheel = core->getParams().getParameter(paramModulationWheel);
    EXPECT_NE(wheel, nullptr);
    if (wheel == nullptr)
        return {};
    wheel->addListener(&hook);

    std::vector<float> out;
    juce::AudioBuffer<float> audio(2, blockLength);
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        midi.clear();
        if (b == keyBlock)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
        if (b == restoreBlock)
        {
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 0), restoreSample);
            if (restore == Restore::beforeTheBlock)
                restoreOnAnotherThread(*core, state);
            else if (restore == Restore::insideTheBlock)
                hook.armed = true;
        }
        audio.clear();
        core->processBlock(audio, midi);
        for (int i = 0; i < blockLength; ++i)
            out.push_back(audio.getSample(0, i));
    }
    wheel->removeListener(&hook);
    EXPECT_EQ(hook.restores, restore == Restore::insideTheBlock ? 1 : 0);
    return out;
}

float rms(const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double)samples[i] * samples[i];
    return (float)std::sqrt(sum / (double)(to - from));
}

// "panic" left at 1 (a host that automated it, an editor press): every restore sets it back to 0,
// which resets both voice pools.
const Scenario scenarios[] = {
    // Six voices: a reset releases every voice that sounds.
    {"poly, panic reset", {{paramPolymode, 1.0f}, {paramPanic, 1.0f}}, {}},
    // The restored state switches the pool from one voice to six, which resets it.
    {"mono to poly", {{paramPolymode, 0.0f}}, {{paramPolymode, 1.0f}}},
    // The arpeggiator takes the key; the reset would take it away again.
    {"arpeggiator, panic reset", {{paramArpEnabled, 1.0f}, {paramPanic, 1.0f}}, {}},
    // Hold switched off by the restore also resets the players.
    {"arpeggiator, hold off", {{paramArpEnabled, 1.0f}, {paramArpSeqHold, 1.0f}}, {{paramArpSeqHold, 0.0f}}},
};
} // namespace

TEST(RestoreWhileAudioRenders, TheNoteAtTheBlockStartPlaysWhereverInTheBlockTheRestoreLands)
{
    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE(scenario.name);
        const auto before = render(scenario, Restore::beforeTheBlock);
        const auto inside = render(scenario, Restore::insideTheBlock);
        ASSERT_EQ(before.size(), inside.size());

        const size_t noteStart = (size_t)noteBlock * blockLength;
        const size_t end = before.size();
        const float held = rms(before, noteStart, end);
        ASSERT_GT(held, 0.001f) << "the key is silent even with the restore before its block";
        // The note's last stretch: a note the restore cut has long decayed there.
        const size_t tail = end - 8 * blockLength;
        EXPECT_NEAR(rms(inside, tail, end), rms(before, tail, end), 0.02f * held);

        if (scenario.restoredChanges.empty())
        {
            // The same state again: wherever it lands, nothing it carries changes the sound.
            size_t firstDifference = end;
            for (size_t i = 0; i < end && firstDifference == end; ++i)
                if (before[i] != inside[i])
                    firstDifference = i;
            EXPECT_EQ(firstDifference, end)
                << "first difference " << (long)firstDifference - (long)noteStart << " samples after the key";
        }
    }
}

TEST(RestoreWhileAudioRenders, ANoteFromBeforeTheRestoreBlockIsStillReleasedByIt)
{
    // The key goes down two blocks before the restore: however the restore lands, it ends the note
    // as a reset always has (poly: every voice released), within a block of where it lands.
    const auto& scenario = scenarios[0];
    const int keyBlock = noteBlock - 2;
    const auto kept = render(scenario, Restore::never, keyBlock);
    const size_t end = kept.size();
    const size_t tail = end - 8 * blockLength;
    const float held = rms(kept, tail, end);
    ASSERT_GT(held, 0.001f);
    for (auto restore : {Restore::beforeTheBlock, Restore::insideTheBlock})
    {
        SCOPED_TRACE(restore == Restore::beforeTheBlock ? "before the block" : "inside the block");
        const auto released = render(scenario, restore, keyBlock);
        EXPECT_LT(rms(released, tail, end), 0.1f * held);
    }
}
