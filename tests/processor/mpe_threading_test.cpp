#include <gtest/gtest.h>

#include "engine/ZarnMpeInterface.h"
#include "processor/ZarnMpeProcessor.h"

#include <atomic>
#include <bitset>
#include <thread>

namespace
{
// An engine stand-in that belongs to the audio thread: any call from another thread is counted.
struct AudioThreadNoteTarget : ZarnMpeInterface
{
    void setNoteOn(int, int note, float) override
    {
        checkThread();
        held.set((size_t)note);
    }
    void setNoteOff(int note) override
    {
        checkThread();
        held.reset((size_t)note);
        ++noteOffs;
    }
    bool isMono() override { return false; }

    void checkThread()
    {
        if (std::this_thread::get_id() != audioThread.load())
            ++callsFromOtherThreads;
    }

    std::atomic<std::thread::id> audioThread{};
    std::atomic<int> callsFromOtherThreads{0};
    std::bitset<128> held;
    long noteOffs = 0;
};

// One audio-thread sample the way the dispatch and the voices use the MPE input.
void renderSample(ZarnMpeProcessor& mpe, AudioThreadNoteTarget& engine, long sample,
                  std::atomic<int>& switchesSeen, int& notesLeftSounding)
{
    const long offsBefore = engine.noteOffs;
    mpe.processPendingChanges();
    if (engine.noteOffs - offsBefore >= 128)
    {
        ++switchesSeen;
        if (engine.held.any() || mpe.mpeInstrument.getNumPlayingNotes() != 0)
            ++notesLeftSounding;
    }

    // A little MPE playing: notes on rotating member channels with expression, released later.
    const int slot = (int)(sample / 16) % 12;
    const int channel = 2 + slot;
    const int note = 48 + slot * 2;
    switch (sample % 16)
    {
    case 0:
        mpe.mpeInstrument.processNextMidiEvent(juce::MidiMessage::noteOn(channel, note, (juce::uint8)90));
        break;
    case 3:
        mpe.mpeInstrument.processNextMidiEvent(
            juce::MidiMessage::pitchWheel(channel, (int)(sample * 37 % 16384)));
        break;
    case 5:
        mpe.mpeInstrument.processNextMidiEvent(
            juce::MidiMessage::channelPressureChange(channel, (int)(sample % 128)));
        break;
    case 7:
        mpe.mpeInstrument.processNextMidiEvent(
            juce::MidiMessage::controllerEvent(channel, 74, (int)(sample % 128)));
        break;
    case 9:
        mpe.mpeInstrument.processNextMidiEvent(juce::MidiMessage::pitchWheel(1, (int)(sample * 11 % 16384)));
        break;
    case 15:
        if (slot % 3 == 0) // leave most notes sounding so that the switches have something to end
            mpe.mpeInstrument.processNextMidiEvent(juce::MidiMessage::noteOff(channel, note));
        break;
    default:
        break;
    }

    for (int n = 48; n < 72; ++n)
        mpe.getNoteState(n).step();
}
} // namespace

TEST(MpeThreading, SwitchingWhileAudioRunsEndsEveryNoteOnTheAudioThread)
{
    ZarnMpeProcessor mpe;
    AudioThreadNoteTarget engine;
    mpe.noteTarget = &engine;
    mpe.setZone(2);

    std::atomic<bool> stop{false};
    std::atomic<int> switchesSeen{0};
    int notesLeftSounding = 0;
    long samples = 0;

    std::thread audio(
        [&]
        {
            engine.audioThread = std::this_thread::get_id();
            // One more sample after the stop signal, so that the last request is carried out
            // whatever the scheduling was.
            for (bool last = false; !last;)
            {
                last = stop.load();
                renderSample(mpe, engine, samples++, switchesSeen, notesLeftSounding);
            }
        });

    // The message thread (editor, preset loads) and the host's automation flip the switch and the
    // master range while the audio thread plays.
    for (int i = 0; i < 400; ++i)
    {
        // Now and then wait until the audio thread has carried out this switch, so that the test
        // checks real switches however the threads are scheduled. The count is taken before the
        // request: an audio thread that is quick carries the switch out before the wait begins.
        const bool waitForTheSwitch = i % 40 == 39;
        const int seen = switchesSeen.load();

        mpe.parameterChanged("mpeEnabled", (i % 2) == 0 ? 0.0f : 1.0f);
        mpe.parameterChanged("controlbenderdco", (float)(i % 13) / 12.0f);
        if (i % 7 == 0)
            mpe.setZone(i % 97);
        std::this_thread::sleep_for(std::chrono::microseconds(200));

        if (waitForTheSwitch)
            for (int wait = 0; wait < 5000 && switchesSeen.load() == seen; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last word: MPE on.
    mpe.parameterChanged("mpeEnabled", 1.0f);
    stop = true;
    audio.join();

    EXPECT_EQ(engine.callsFromOtherThreads.load(), 0) << "notes were started or ended off the audio thread";
    EXPECT_GE(switchesSeen.load(), 10) << "the audio thread carried out the switches";
    EXPECT_EQ(notesLeftSounding, 0) << "a switch left notes sounding";
    EXPECT_TRUE(mpe.isMpeEnabled());
    EXPECT_FALSE(mpe.isLegacyMode());
    EXPECT_GT(samples, 0);
}
