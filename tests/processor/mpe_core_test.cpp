#include <gtest/gtest.h>

#include "engine/ParamHelper.h"
#include "engine/SynthEngine.h"
#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnMpeProcessor.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;

// The processor as a host drives it: created through the factory, prepared, fed MIDI block by
// block; the MIDI the host gets back is collected with absolute sample times.
class MpeCore
{
public:
    MpeCore()
    {
        core.reset(dynamic_cast<ZarnCore*>(createPluginFilter()));
        core->setRateAndBufferSizeDetails(sampleRate, blockSize);
        core->prepareToPlay(sampleRate, blockSize);
        // Parameter changes that arrive as MIDI apply at once, as in offline rendering.
        core->setNonRealtime(true);
    }

    ZarnMpeProcessor& mpe() { return core->getMpeProcessor(); }

    void setParameter(const juce::String& id, float normalisedValue)
    {
        auto* parameter = core->getParams().getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(normalisedValue);
    }

    // Renders `samples` samples; `events` are played at the first sample.
    juce::AudioBuffer<float> render(int samples, std::initializer_list<juce::MidiMessage> events = {})
    {
        juce::AudioBuffer<float> result(2, samples);
        result.clear();
        bool first = true;
        for (int start = 0; start < samples; start += blockSize)
        {
            const int length = std::min(blockSize, samples - start);
            juce::AudioBuffer<float> block(2, length);
            juce::MidiBuffer midi;
            if (first)
                for (const auto& event : events)
                    midi.addEvent(event, 0);
            first = false;
            core->processBlock(block, midi);
            collectMidiOut(midi);
            for (int channel = 0; channel < 2; ++channel)
                result.copyFrom(channel, start, block, channel, 0, length);
            samplesRendered += length;
        }
        return result;
    }

    void collectMidiOut(const juce::MidiBuffer& midi)
    {
        for (const auto metadata : midi)
            midiOut.push_back({samplesRendered + metadata.samplePosition, metadata.getMessage()});
    }

    struct TimedMessage
    {
        long time;
        juce::MidiMessage message;
    };

    std::unique_ptr<ZarnCore> core;
    std::vector<TimedMessage> midiOut;
    long samplesRendered = 0;
};

// Amplitude of one frequency in a signal (Goertzel).
double magnitudeAt(const juce::AudioBuffer<float>& buffer, int start, int length, double frequency)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    const float* data = buffer.getReadPointer(0);
    for (int i = start; i < start + length; ++i)
    {
        const double s0 = data[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / length;
}

double noteFrequency(double semitones)
{
    return 440.0 * std::pow(2.0, (semitones - 69.0) / 12.0);
}

juce::MidiMessage noteOn(int channel, int note)
{
    return juce::MidiMessage::noteOn(channel, note, (juce::uint8)100);
}
} // namespace

//==============================================================================
TEST(MpeCore, StartsWithMpeOffAndSwitchesAtTheNextBlock)
{
    MpeCore synth;
    EXPECT_TRUE(synth.mpe().isLegacyMode());
    synth.setParameter(paramMpeEnabled, 1.0f);
    EXPECT_TRUE(synth.mpe().isMpeEnabled());
    synth.render(blockSize);
    EXPECT_FALSE(synth.mpe().isLegacyMode());
    EXPECT_EQ(synth.mpe().mpeInstrument.getZoneLayout().getLowerZone().numMemberChannels, 15);
}

TEST(MpeCore, PerNoteBendMovesOnlyItsOwnNote)
{
    MpeCore synth;
    synth.setParameter(paramPolymode, 1.0f);
    synth.setParameter(paramMpeEnabled, 1.0f);
    synth.render(blockSize);

    synth.render((int)sampleRate / 4, {noteOn(2, 60), noteOn(3, 64)});
    // An eighth of the per-note range up: 6 semitones, less a hair of 14-bit rounding.
    const int bendValue = 8192 + 8191 / 8; // 6 semitones
    const double bend = 48.0 * (bendValue - 8192) / 8191.0;
    const auto audio = synth.render((int)sampleRate / 2, {juce::MidiMessage::pitchWheel(2, bendValue)});

    EXPECT_NEAR(synth.mpe().getNoteState(60).getNoteBend(), bend, 0.01) << "the voice stepped the record";
    EXPECT_EQ(synth.mpe().getNoteState(64).getNoteBend(), 0.0f);

    const int tail = (int)sampleRate / 4;
    const int start = audio.getNumSamples() - tail;
    const double bent = magnitudeAt(audio, start, tail, noteFrequency(60.0 + bend));
    const double unbent = magnitudeAt(audio, start, tail, noteFrequency(60.0));
    const double other = magnitudeAt(audio, start, tail, noteFrequency(64.0));
    const double otherBent = magnitudeAt(audio, start, tail, noteFrequency(64.0 + bend));
    EXPECT_GT(bent, 4.0 * unbent) << "note 60 moved up by " << bend << " semitones";
    EXPECT_GT(other, 4.0 * otherBent) << "note 64 still sounds at its own pitch";
}

TEST(MpeCore, MasterBendOnChannelOneReachesEveryNote)
{
    MpeCore synth;
    synth.setParameter(paramControlBenderDco, 1.0f); // master range 12
    synth.setParameter(paramMpeEnabled, 1.0f);
    synth.render(blockSize);
    ASSERT_EQ(synth.mpe().mpeInstrument.getZoneLayout().getLowerZone().masterPitchbendRange, 12);

    synth.render(blockSize, {noteOn(2, 60), noteOn(1, 64)});
    synth.render(blockSize, {juce::MidiMessage::pitchWheel(1, 12288)});
    for (int note : {60, 64})
    {
        EXPECT_NEAR(synth.mpe().getNoteState(note).getMasterPitchbend(), 0.5f, 1e-3f) << "note " << note;
        EXPECT_EQ(synth.mpe().getNoteState(note).getNoteBend(), 0.0f) << "note " << note;
    }
    EXPECT_NEAR(synth.mpe().getMasterBend(), 0.75f, 1e-3f);
}

TEST(MpeCore, PressureFollowsTheSkewAndTheRiseAndFallTimes)
{
    struct Case
    {
        float scale;
        float target;
    };
    const Case cases[] = {{0.0f, 0.25f}, {0.5f, 0.5f}, {1.0f, 0.75f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("skew " + std::to_string(c.scale));
        MpeCore synth;
        synth.mpe().mpeSettings.pressureScale = c.scale;
        synth.mpe().mpeSettings.rise = 0.1f; // 200 ms for a full rise
        synth.mpe().mpeSettings.fall = 0.1f; // 200 ms time constant
        synth.setParameter(paramMpeEnabled, 1.0f);
        synth.render(blockSize);

        synth.render(blockSize, {noteOn(2, 60)});
        synth.render(1, {juce::MidiMessage::channelPressureChange(2, 64)});
        const auto& state = synth.mpe().getNoteState(60);
        EXPECT_NEAR(state.pressureTarget, c.target, 1e-3f);

        // Linear rise: a full 0..1 takes 200 ms, so the target is reached after target x 200 ms.
        const int riseSamples = (int)std::lround(c.target * 0.2 * sampleRate);
        synth.render(riseSamples / 2);
        EXPECT_NEAR(state.getPressure(), c.target / 2.0f, 0.01f);
        synth.render(riseSamples / 2 + 2);
        EXPECT_NEAR(state.getPressure(), c.target, 1e-3f);

        // Exponential fall: after one time constant e^-1 of the way is left.
        synth.render(1, {juce::MidiMessage::channelPressureChange(2, 0)});
        synth.render((int)std::lround(0.2 * sampleRate) - 1);
        EXPECT_NEAR(state.getPressure(), c.target * std::exp(-1.0f), 0.01f);
    }
}

TEST(MpeCore, TimbreMapsUnipolarOrBipolar)
{
    for (bool bipolar : {true, false})
    {
        MpeCore synth;
        synth.mpe().mpeSettings.bipolarTimbre = bipolar;
        synth.setParameter(paramMpeEnabled, 1.0f);
        synth.render(blockSize);
        synth.render(blockSize, {noteOn(2, 60), juce::MidiMessage::controllerEvent(2, 74, 0)});
        EXPECT_NEAR(synth.mpe().getNoteState(60).timbreTarget, bipolar ? -1.0f : 0.0f, 1e-3f);
        synth.render(blockSize, {juce::MidiMessage::controllerEvent(2, 74, 64)});
        EXPECT_NEAR(synth.mpe().getNoteState(60).timbreTarget, bipolar ? 0.0f : 0.5f, 1e-3f);
    }
}

//==============================================================================
namespace
{
// Last note-on or note-off per key in the host's MIDI output: true while the key sounds.
std::map<int, bool> soundingKeys(const std::vector<MpeCore::TimedMessage>& midiOut)
{
    std::map<int, bool> sounding;
    for (const auto& timed : midiOut)
    {
        if (timed.message.isNoteOn())
            sounding[timed.message.getNoteNumber()] = true;
        else if (timed.message.isNoteOff())
            sounding[timed.message.getNoteNumber()] = false;
    }
    return sounding;
}
} // namespace

TEST(MpeCore, SwitchingMpeEndsEverySoundingNoteWithNoteOffsOnMidiOut)
{
    struct Case
    {
        const char* name;
        bool startOn;
        juce::String id;
        float value;
    };
    const Case cases[] = {
        {"on to off", true, paramMpeEnabled, 0.0f},
        {"off to on", false, paramMpeEnabled, 1.0f},
        {"master range while on", true, paramControlBenderDco, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MpeCore synth;
        synth.setParameter(paramMpeEnabled, c.startOn ? 1.0f : 0.0f);
        synth.render(blockSize);
        synth.render(blockSize * 4, {noteOn(2, 60), noteOn(3, 64), noteOn(4, 67)});
        int soundingBefore = 0;
        for (const auto& [key, on] : soundingKeys(synth.midiOut))
            soundingBefore += on ? 1 : 0;
        ASSERT_GT(soundingBefore, 0);

        synth.setParameter(c.id, c.value);
        synth.render(blockSize);
        for (const auto& [key, on] : soundingKeys(synth.midiOut))
            EXPECT_FALSE(on) << "key " << key << " still sounds";
    }
}

// The mono pool holds a key twice when it is pressed on two channels with MPE off. Switching MPE
// ends it for good: no copy stays in the held-key list for the voice to glide back to.
TEST(MpeCore, SwitchingEndsAMonoKeyHeldTwice)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> pressed; // channel, key
    };
    const Case cases[] = {
        {"one key on two channels", {{1, 60}, {2, 60}}},
        {"a key held twice under a newer key", {{1, 60}, {2, 60}, {1, 64}}},
        {"a newer key held twice", {{1, 64}, {1, 60}, {2, 60}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MpeCore synth;
        synth.setParameter(paramPolymode, 0.0f);
        synth.setParameter(paramAdsrRelease, 0.0f);
        synth.render(blockSize);
        for (const auto& [channel, key] : c.pressed)
            synth.render(blockSize, {noteOn(channel, key)});
        ASSERT_FALSE(soundingKeys(synth.midiOut).empty());

        synth.setParameter(paramMpeEnabled, 1.0f);
        const auto after = synth.render(blockSize * 20);
        for (const auto& [key, on] : soundingKeys(synth.midiOut))
            EXPECT_FALSE(on) << "key " << key << " still sounds";
        EXPECT_LT(after.getMagnitude(0, blockSize * 10, blockSize * 10), 1e-4f) << "the voice fell silent";
    }
}

TEST(MpeCore, SwitchingFromAnotherThreadWhileAudioRuns)
{
    MpeCore synth;
    synth.setParameter(paramMpeEnabled, 1.0f);

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            // Chords on member channels and on channel 1 (the ordinary path while MPE is off); every
            // note is let go four chords later, before its key comes round again, so that no key is
            // ever held twice.
            const auto memberKey = [](long chord) { return 36 + (int)(chord % 24); };
            const auto memberChannel = [](long chord) { return 2 + (int)(chord % 15); };
            const auto masterKey = [](long chord) { return 72 + (int)(chord % 12); };
            for (long block = 0; !stop.load(); ++block)
            {
                if (block % 3 != 0)
                {
                    synth.render(blockSize);
                    continue;
                }
                const long chord = block / 3;
                if (chord >= 4)
                    synth.render(
                        blockSize,
                        {juce::MidiMessage::noteOff(memberChannel(chord - 4), memberKey(chord - 4)),
                         juce::MidiMessage::noteOff(1, masterKey(chord - 4)),
                         noteOn(memberChannel(chord), memberKey(chord)), noteOn(1, masterKey(chord)),
                         juce::MidiMessage::channelPressureChange(memberChannel(chord), (int)(block % 128))});
                else
                    synth.render(blockSize, {noteOn(memberChannel(chord), memberKey(chord)),
                                             noteOn(1, masterKey(chord))});
            }
        });

    for (int i = 0; i < 60; ++i)
    {
        synth.setParameter(paramMpeEnabled, (i % 2) == 0 ? 0.0f : 1.0f);
        if (i % 4 == 0)
            synth.setParameter(paramControlBenderDco, (float)(i % 13) / 12.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    audio.join();

    // The last switch, then one block: nothing may be left sounding.
    synth.setParameter(paramMpeEnabled, 0.0f);
    synth.render(blockSize);
    int noteOns = 0;
    for (const auto& timed : synth.midiOut)
        noteOns += timed.message.isNoteOn() ? 1 : 0;
    EXPECT_GT(noteOns, 0);
    for (const auto& [key, on] : soundingKeys(synth.midiOut))
        EXPECT_FALSE(on) << "key " << key << " still sounds";
}

// A mode change that the MPE panel asks for on the message thread wakes the engine, so that a run
// of samples without events that is rendering stops and the change is carried out at the next
// sample, as it is when every sample is dispatched on its own.
TEST(MpeCore, AModeChangeRequestWakesTheEngine)
{
    const std::function<void(ZarnMpeProcessor&)> requests[] = {
        [](ZarnMpeProcessor& mpe) { mpe.setZone(24); },
        [](ZarnMpeProcessor& mpe) { mpe.setLegacyMode(); },
    };
    for (const auto& request : requests)
    {
        MpeCore synth;
        synth.setParameter(paramPolymode, 0.0f);
        synth.render(blockSize, {noteOn(1, 60)});
        auto& wake = synth.core->getSynthEngine().paramHelper->wake;
        ASSERT_FALSE(wake.load()) << "a held note's samples left the engine awake";
        request(synth.mpe());
        EXPECT_TRUE(wake.load());
    }
}
