#include <gtest/gtest.h>

#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"

#include <cmath>
#include <vector>

// A host restores a saved state and then renders; how many blocks it renders before the first
// note depends on the host's threads (a DAW's session load, an export starting). The first note
// must sound the same whatever that number is.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;

// A saved state whose level and envelope differ from a fresh instance's.
juce::MemoryBlock savedState()
{
    ZarnCore source;
    const std::pair<const juce::String*, float> values[] = {
        {&paramVolume, 0.3f}, {&paramAdsrAttack, 0.35f}, {&paramAdsrDecay, 0.2f}, {&paramAdsrSustain, 0.6f}};
    for (const auto& [id, value] : values)
        source.getParams().getParameter(*id)->setValueNotifyingHost(value);
    juce::MemoryBlock state;
    source.getStateInformation(state);
    return state;
}

// A fresh instance restores the state, renders `blocksBefore` silent blocks, then plays one note
// at the start of a block; returns the level of every 64 samples of the note's first 4096.
std::vector<float> firstNoteLevels(const juce::MemoryBlock& state, int blocksBefore)
{
    ZarnCore core;
    core.setRateAndBufferSizeDetails(rate, blockSize);
    core.prepareToPlay(rate, blockSize);
    core.setNonRealtime(true);
    core.setStateInformation(state.getData(), (int)state.getSize());

    juce::AudioBuffer<float> audio(2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocksBefore; ++b)
    {
        midi.clear();
        core.processBlock(audio, midi);
    }

    std::vector<float> note;
    for (int b = 0; b < 4096 / blockSize; ++b)
    {
        midi.clear();
        if (b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 57, (juce::uint8)100), 0);
        core.processBlock(audio, midi);
        for (int i = 0; i < blockSize; ++i)
            note.push_back(audio.getSample(0, i));
    }

    std::vector<float> levels;
    for (size_t start = 0; start + 64 <= note.size(); start += 64)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + 64; ++i)
            sum += (double)note[i] * note[i];
        levels.push_back((float)std::sqrt(sum / 64.0));
    }
    return levels;
}
} // namespace

TEST(RestoreTiming, FirstNoteAfterARestoreSoundsTheSameHoweverLateItComes)
{
    const auto state = savedState();
    // Long after the restore: everything the restore changed has long arrived.
    const auto settled = firstNoteLevels(state, 400);
    float loudest = 0.0f;
    for (auto level : settled)
        loudest = std::max(loudest, level);
    ASSERT_GT(loudest, 0.001f) << "the note is silent";

    for (int blocksBefore : {0, 1, 3, 12})
    {
        SCOPED_TRACE("note after " + std::to_string(blocksBefore) + " blocks");
        const auto levels = firstNoteLevels(state, blocksBefore);
        ASSERT_EQ(levels.size(), settled.size());
        // The level of each stretch within 1 % of the note's peak level: the oscillators' drift
        // and the LFO move on with time, the envelope and the volume may not.
        for (size_t i = 0; i < levels.size(); ++i)
            EXPECT_NEAR(levels[i], settled[i], loudest * 0.01f) << "at sample " << i * 64;
    }
}
