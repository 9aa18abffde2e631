#include <gtest/gtest.h>

#include "support/HostProcess.h"
#include "support/RenderedAudio.h"
#include "support/TestPaths.h"

#include <cmath>

// Host sample rates that a float cannot hold (48000.001 Hz, 96000.1 Hz), through the built
// plug-ins: the rate is taken up once, so a held note sounds as at the round rate beside it, at its
// level and without anything that recurs at every block. The VST2 interface hands the rate over as
// a float itself; the VST3 one as a double.
namespace hostratestest
{
constexpr int blockSize = 512;

struct Render
{
    double rate = 0.0;
    juce::AudioBuffer<float> audio;
};

Render renderHeldNote(const juce::File& plugin, const juce::String& rateText, const juce::File& folder)
{
    using renderedaudio::TimedEvent;
    const auto midi = renderedaudio::writeMidiFile(
        folder.getChildFile("held.mid"), {{0.05, juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)},
                                          {5.0, juce::MidiMessage::noteOff(1, 60)}});
    const auto wav = folder.getChildFile("held-" + rateText + ".wav");
    const auto r = hostprocess::run({"render", plugin.getFullPathName(), "--out", wav.getFullPathName(),
                                     "--midi", midi.getFullPathName(), "--rate", rateText, "--block",
                                     juce::String(blockSize), "--seconds", "1.2"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return {rateText.getDoubleValue(), renderedaudio::readWav(wav)};
}

double rms(const juce::AudioBuffer<float>& audio, int from, int count)
{
    double sum = 0.0;
    for (int i = from; i < from + count; ++i)
        sum += (double)audio.getSample(0, i) * audio.getSample(0, i);
    return std::sqrt(sum / std::max(1, count));
}

// The held note's level over its sustain, in dB.
double sustainLevel(const Render& render)
{
    const int from = (int)(0.6 * render.rate);
    return 20.0 * std::log10(rms(render.audio, from, (int)(0.5 * render.rate)) + 1.0e-12);
}

// How loud the first 32 samples of each block are beside the whole block, over the sustain: about
// 1 for a steady note, far below when something restarts at every block.
double blockStartRatio(const Render& render)
{
    double sum = 0.0;
    int blocks = 0;
    for (int start = (int)(0.6 * render.rate) / blockSize * blockSize;
         start + blockSize <= (int)(1.1 * render.rate); start += blockSize, ++blocks)
        sum += rms(render.audio, start, 32) / (rms(render.audio, start, blockSize) + 1.0e-12);
    return blocks > 0 ? sum / blocks : 0.0;
}
} // namespace hostratestest

namespace hr = hostratestest;

TEST(HostRates, ARateAFloatCannotHoldPlaysAsTheRoundRateBesideIt)
{
    const auto folder = testpaths::freshFolder("rates");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const std::pair<const char*, const char*> rates[] = {{"48000", "48000.001"}, {"96000", "96000.1"}};
    for (const auto& [label, plugin] :
         {std::pair<const char*, juce::File>{"VST3", hostprocess::builtVst3Bundle()},
          std::pair<const char*, juce::File>{"VST2", hostprocess::builtVst2Library()}})
        for (const auto& [round, odd] : rates)
        {
            SCOPED_TRACE(juce::String(label) + " at " + odd + " Hz");
            const auto reference = hr::renderHeldNote(plugin, round, folder);
            const auto tested = hr::renderHeldNote(plugin, odd, folder);
            ASSERT_GE(reference.audio.getNumSamples(), (int)(1.15 * reference.rate));
            ASSERT_GE(tested.audio.getNumSamples(), (int)(1.15 * tested.rate));

            const auto referenceLevel = hr::sustainLevel(reference);
            ASSERT_GT(referenceLevel, -40.0) << "the note sounds at the round rate";
            EXPECT_NEAR(hr::sustainLevel(tested), referenceLevel, 0.5);
            EXPECT_NEAR(hr::blockStartRatio(tested), hr::blockStartRatio(reference), 0.05)
                << "something recurs at every block";
        }
    folder.deleteRecursively(false);
}
