#include <gtest/gtest.h>

#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"

#include <cmath>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// A preset that switches between mono and poly changes the voice pool. A note that starts at the
// very first sample after such a load must play like any other note, and end when let go.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

std::unique_ptr<ZarnCore> makeCore()
{
    std::unique_ptr<ZarnCore> core(dynamic_cast<ZarnCore*>(createPluginFilter()));
    core->setRateAndBufferSizeDetails(sampleRate, blockSize);
    core->prepareToPlay(sampleRate, blockSize);
    return core;
}

// A fresh plug-in's sound in the given mode, both as a host's state and as a preset file.
struct Sound
{
    juce::MemoryBlock hostState;
    juce::File presetFile;
};

Sound soundInMode(bool poly, const juce::File& folder)
{
    auto source = makeCore();
    source->getParams().getParameter(paramPolymode)->setValueNotifyingHost(poly ? 1.0f : 0.0f);
    Sound sound;
    source->getStateInformation(sound.hostState);
    sound.presetFile = folder.getChildFile(poly ? "Poly.xml" : "Mono.xml");
    sound.presetFile.replaceWithText(source->getCurrentProgramStateInformationAsXml(poly ? "Poly" : "Mono"));
    return sound;
}

// Renders one block with an optional event at sample 0; returns the block's RMS (left channel).
float renderBlock(ZarnCore& core, const juce::MidiMessage* atStart = nullptr)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    if (atStart != nullptr)
        midi.addEvent(*atStart, 0);
    core.processBlock(buffer, midi);
    return buffer.getRMSLevel(0, 0, blockSize);
}

struct Played
{
    float heldLevel = 0.0f;     // the RMS of the blocks while the key is down
    float releasedLevel = 0.0f; // the RMS of the last block, long after the key went up
};

// Plays a note from the first sample of the first block after the state is applied (or, for the
// reference, a few blocks later).
Played playAfterLoad(const Sound& sound, bool fromFile, bool startingPoly, int quietBlocksAfterLoad)
{
    auto core = makeCore();
    core->getParams().getParameter(paramPolymode)->setValueNotifyingHost(startingPoly ? 1.0f : 0.0f);
    for (int i = 0; i < 4; ++i)
        renderBlock(*core);

    if (fromFile)
        core->loadPresetByFile(sound.presetFile, true, false);
    else
        core->setStateInformation(sound.hostState.getData(), (int)sound.hostState.getSize());
    for (int i = 0; i < quietBlocksAfterLoad; ++i)
        renderBlock(*core);

    Played played;
    const auto noteOn = juce::MidiMessage::noteOn(1, 60, (juce::uint8)110);
    float sum = renderBlock(*core, &noteOn);
    for (int i = 0; i < 7; ++i)
        sum += renderBlock(*core);
    played.heldLevel = sum / 8.0f;

    const auto noteOff = juce::MidiMessage::noteOff(1, 60);
    renderBlock(*core, &noteOff);
    // Five seconds of release at most.
    for (int i = 0; i < (int)(5.0 * sampleRate) / blockSize; ++i)
        played.releasedLevel = renderBlock(*core);
    return played;
}
} // namespace

TEST(PresetPolymode, ANoteAtTheFirstSampleAfterAModeSwitchingLoadPlaysAndEnds)
{
    struct Case
    {
        const char* name;
        bool presetPoly;
        bool fromFile;
    };
    const Case cases[] = {
        {"host state, mono to poly", true, false},
        {"host state, poly to mono", false, false},
        {"preset file, mono to poly", true, true},
        {"preset file, poly to mono", false, true},
    };
    const juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto sound = soundInMode(c.presetPoly, folder.getFile());
        // The same load and note without a mode switch (and so without a voice-pool reset).
        const auto reference = playAfterLoad(sound, c.fromFile, c.presetPoly, 0);
        ASSERT_GT(reference.heldLevel, 0.01f) << "the reference note sounds";
        EXPECT_LT(reference.releasedLevel, 1.0e-4f);

        const auto switched = playAfterLoad(sound, c.fromFile, !c.presetPoly, 0);
        EXPECT_NEAR(switched.heldLevel, reference.heldLevel, 0.02f * reference.heldLevel);
        EXPECT_LT(switched.releasedLevel, 1.0e-4f) << "the note ends when let go";

        // A few quiet blocks between the load and the note change nothing either.
        const auto later = playAfterLoad(sound, c.fromFile, !c.presetPoly, 3);
        EXPECT_GT(later.heldLevel, 0.01f);
        EXPECT_LT(later.releasedLevel, 1.0e-4f);
    }
}
