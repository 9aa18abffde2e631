// While nothing sounds the engine rests: it keeps only the LFO and the pitch drift moving and
// renders silence without touching the voices, smoothers or distortion. Whatever happens during
// the silence, what follows must be exactly what an engine that never rested renders. The other
// engine here is kept from resting by waking it before every sample. Likewise the manual voice
// pool leaves voices that fell silent out until something could make them sound; the other
// engine's pool looks at every voice every sample.

#include "EngineFixture.h"

#include "engine/ArpSeqClock.h"
#include "engine/AutoVoiceController.h"
#include "engine/SequencerStepController.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

using namespace enginetest;

namespace
{
struct Rig : EngineTest
{
    void TestBody() override {}
    using EngineTest::engine;
    using EngineTest::manual;
    using EngineTest::notes;
    using EngineTest::set;

    // The engine of this run is woken before every sample, and its voice pool looks at every
    // voice (the reference that never rests and never leaves a silent voice out).
    bool keptAwake = false;

    std::vector<float> renderAll(int samples)
    {
        const juce::ScopedNoDenormals noDenormals;
        std::vector<float> out;
        for (int i = 0; i < samples; ++i)
        {
            if (keptAwake)
            {
                engine.paramHelper->wakeEngine();
                manual().wakeVoices();
            }
            float left = 0.0f, right = 0.0f;
            engine.process(&left, &right);
            out.push_back(left);
            out.push_back(right);
            ++midiOut.samplePosition;
        }
        midiOut.buffer.clear();
        midiOut.samplePosition = 0;
        return out;
    }
};

struct Case
{
    const char* name;
    std::function<void(Rig&)> setUp;         // before the first note
    std::function<void(Rig&)> duringSilence; // once the first note's sound has ended
};

void playCase(const Case& c, Rig& rig, bool keepAwake, std::vector<float>& out)
{
    const auto append = [&out](const std::vector<float>& more)
    { out.insert(out.end(), more.begin(), more.end()); };
    rig.keptAwake = keepAwake;
    rig.set(paramSawVolume, 1.0f);
    rig.set(paramDcoLfoValue, 0.3f);
    rig.set(paramFilterModulationValue, 0.3f);
    rig.set(paramAdsrRelease, 0.05f);
    c.setUp(rig);
    append(rig.renderAll(441));
    // A note-on restarts the LFO right away when "lfotrigger" is on, as the MIDI input does it.
    const auto press = [&rig](int note, float velocity)
    {
        rig.notes().setNoteOn(1, note, velocity);
        if (rig.engine.paramHelper->lfoTrigger)
            rig.engine.retriggerLfo();
    };
    press(57, 0.8f);
    append(rig.renderAll(4410));
    rig.notes().setNoteOff(57);
    // The release, the voice's tail and the distortion's decay are over well within a second.
    append(rig.renderAll(44100));
    c.duringSilence(rig);
    append(rig.renderAll(4410));
    press(60, 0.9f);
    append(rig.renderAll(4410));
    rig.notes().setNoteOff(60);
    append(rig.renderAll(8820));
}
} // namespace

TEST(EngineRest, WhatFollowsASilenceIsWhatAnEngineThatNeverRestedRenders)
{
    const auto nothing = [](Rig&) {};
    const Case cases[] = {
        {"nothing happens", nothing, nothing},
        {"distortion on", [](Rig& r) { r.set(paramDistortionAmount, 0.6f); }, nothing},
        {"distortion switched on in the silence", nothing,
         [](Rig& r) { r.set(paramDistortionAmount, 0.4f); }},
        {"smoothed settings move", nothing,
         [](Rig& r)
         {
             r.set(paramAdsrSustain, 0.3f);
             r.set(paramAdsrDecay, 0.5f);
             r.set(paramFilterKeyboardValue, 0.8f);
             r.set(paramVolume, 0.2f);
         }},
        {"LFO inverted and its waveform changed", nothing,
         [](Rig& r)
         {
             r.set(paramLfoInverted, 1.0f);
             r.set(paramLfoWaveform, 1.0f / 3.0f); // rectangle
         }},
        {"random LFO retriggered by the note",
         [](Rig& r)
         {
             r.set(paramLfoWaveform, 2.0f / 3.0f); // random
             r.set(paramLfoTrigger, 1.0f);
             r.set(paramLfoRate, 0.8f);
         },
         nothing},
        {"noise LFO", [](Rig& r) { r.set(paramLfoWaveform, 1.0f); }, nothing},
        {"LFO gate mode, pedal pressed in the silence",
         [](Rig& r)
         {
             r.set(paramAdsrMode, 0.0f);
             r.set(paramLfoRate, 0.8f);
         },
         [](Rig& r) { r.manual().setSustain(true); }},
        {"all notes off and reset requested in the silence", nothing,
         [](Rig& r)
         {
             r.manual().requestReset();
             r.engine.voiceController->autoController->requestReset();
         }},
        {"mono, a key released from another thread", [](Rig& r) { r.set(paramPolymode, 0.0f); },
         [](Rig& r)
         {
             r.notes().setNoteOn(1, 64, 0.5f);
             std::thread([&r] { r.notes().setNoteOff(64); }).join();
         }},
        {"rate change in the silence", nothing, [](Rig& r) { r.engine.setSampleRate(48000.0f); }},
        // The arpeggiator and sequencer side rests too; its clock keeps time meanwhile.
        {"arpeggiator and sequencer waiting for keys, shuffled steps shorter than a step",
         [](Rig& r)
         {
             r.set(paramPolymode, 0.0f);
             r.set(paramArpEnabled, 1.0f);
             r.set(paramSeqEnabled, 1.0f);
             r.set(paramArpSeqShuffle, 0.7f);
             r.set(paramArpSeqTempo, 0.37f);
         },
         nothing},
        {"host-synced sequencer, the host moves on in the silence",
         [](Rig& r)
         {
             r.set(paramPolymode, 0.0f);
             r.set(paramSeqEnabled, 1.0f);
             r.set(paramArpSeqSyncEnabled, 1.0f);
             r.set(paramArpSeqTempo, 1.0f); // "1/64T": several steps while the key is held
             r.set(paramMainSyncMode, 1.0f);
         },
         [](Rig& r)
         {
             // A block boundary with the transport running: the phase jumps onto the host's grid
             // (past a step boundary), then the clock runs on between blocks.
             r.engine.voiceController->autoController->getClock().followHostPosition(97.0f, 13.97, true,
                                                                                     true);
             r.renderAll(300);
             r.engine.voiceController->autoController->getClock().followHostPosition(97.0f, 14.31, true,
                                                                                     true);
         }},
        {"held slow arpeggio: its voice falls silent between steps",
         [](Rig& r)
         {
             r.set(paramPolymode, 0.0f);
             r.set(paramArpEnabled, 1.0f);
             r.set(paramArpSeqHold, 1.0f);
             r.set(paramArpSeqSyncEnabled, 0.0f);
             r.set(paramArpSeqTempo, 0.0f); // one step a second
             auto& steps = r.engine.voiceController->autoController->getStepController();
             for (int i = 0; i < 96; ++i)
                 steps.getStep(i).length = 0.2f;
             r.notes().setNoteOn(1, 45,
                                 0.7f); // a second key: an arpeggio of one note is not released by length
         },
         nothing},
        {"arpeggiator hold and order changed in the silence",
         [](Rig& r)
         {
             r.set(paramPolymode, 0.0f);
             r.set(paramArpEnabled, 1.0f);
         },
         [](Rig& r)
         {
             r.set(paramArpMode, 2.0f);
             r.set(paramArpSeqHold, 1.0f);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig resting, awake;
        std::vector<float> restingOut, awakeOut;
        playCase(c, resting, false, restingOut);
        playCase(c, awake, true, awakeOut);
        ASSERT_EQ(restingOut.size(), awakeOut.size());
        size_t firstDifference = restingOut.size();
        for (size_t i = 0; i < restingOut.size() && firstDifference == restingOut.size(); ++i)
            if (std::memcmp(&restingOut[i], &awakeOut[i], sizeof(float)) != 0)
                firstDifference = i;
        EXPECT_EQ(firstDifference, restingOut.size()) << "first different value at " << firstDifference / 2;
        float peak = 0.0f;
        for (auto x : restingOut)
            peak = std::max(peak, std::abs(x));
        EXPECT_GT(peak, 0.01f) << "the case must make sound";
    }
}

// Parameters and note-offs from another thread while the audio thread renders: each must wake
// the resting engine (run under TSan with the threaded tests).
TEST(EngineRest, WakesForChangesFromAnotherThread)
{
    Rig rig;
    rig.renderAll(44100);
    rig.notes().setNoteOn(1, 57, 0.8f);
    // The note sounds for a while whenever the other thread gets to run.
    std::vector<float> during = rig.renderAll(2205);
    std::atomic<bool> released{false};
    std::thread other(
        [&rig, &released]
        {
            rig.set(paramAdsrRelease, 0.02f);
            rig.notes().setNoteOff(57);
            released = true;
        });
    while (!released.load())
    {
        const auto block = rig.renderAll(64);
        during.insert(during.end(), block.begin(), block.end());
    }
    other.join();
    const auto held = rig.renderAll(4410);
    during.insert(during.end(), held.begin(), held.end());
    float peak = 0.0f;
    for (auto x : during)
        peak = std::max(peak, std::abs(x));
    EXPECT_GT(peak, 0.01f) << "the note sounded";
    const auto after = rig.renderAll(44100);
    EXPECT_EQ(*std::max_element(after.begin(), after.end()), 0.0f)
        << "the note-off from the other thread was heard";
    EXPECT_EQ(*std::min_element(after.begin(), after.end()), 0.0f);
}
