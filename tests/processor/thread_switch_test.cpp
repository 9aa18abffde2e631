// Hosts that render consecutive blocks on different threads (a pool of audio workers): the events
// of every block act in buffer order whatever thread renders it, exactly as on one thread.

#include <gtest/gtest.h>

#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"
#include "processor/Params.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// A thread that lives for the whole render and runs one job at a time, so that two of them give
// two distinct rendering threads.
class RenderThread
{
public:
    RenderThread() : thread([this] { loop(); }) {}
    ~RenderThread()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    void run(const std::function<void()>& job)
    {
        std::unique_lock<std::mutex> lock(mutex);
        pending = &job;
        wake.notify_all();
        wake.wait(lock, [this] { return pending == nullptr; });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            wake.wait(lock, [this] { return pending != nullptr || quit; });
            if (pending == nullptr)
                return;
            (*pending)();
            pending = nullptr;
            wake.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    const std::function<void()>* pending = nullptr;
    bool quit = false;
    std::thread thread;
};

struct Note
{
    bool on;
    int note;
    int position;
    int block;
    bool operator==(const Note& o) const
    {
        return on == o.on && note == o.note && position == o.position && block == o.block;
    }
};

std::ostream& operator<<(std::ostream& os, const Note& n)
{
    return os << (n.on ? "on " : "off ") << n.note << " @" << n.block << ":" << n.position;
}

struct Rendered
{
    std::vector<Note> midi;
    std::vector<float> audio;
};

struct Scenario
{
    const char* name;
    std::vector<std::pair<juce::String, float>> parameters; // 0..1 (modes: 0, 0.5, 1)
    int firstNote, secondNote;
    int thirdNote = -1; // pressed later while the second is held, when not -1
};

constexpr int blockSize = 256;
constexpr int changeBlock = 5;
constexpr int thirdBlock = 7;
constexpr int numBlocks = 10;

// Block 0 takes up the parameters; block 1 presses `firstNote`; block `changeBlock` releases it and
// presses `secondNote`, both at sample 0; block `thirdBlock` presses `thirdNote`. With `twoThreads` the
// blocks alternate between two rendering threads.
Rendered render(const Scenario& scenario, bool twoThreads)
{
    std::unique_ptr<ZarnCore> core(dynamic_cast<ZarnCore*>(createPluginFilter()));
    core->setRateAndBufferSizeDetails(48000.0, blockSize);
    core->prepareToPlay(48000.0, blockSize);
    for (const auto& [id, plain] : scenario.parameters)
    {
        auto* parameter = core->getParams().getParameter(id);
        EXPECT_NE(parameter, nullptr) << id;
        if (parameter != nullptr)
            parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
    }

    Rendered result;
    RenderThread threads[2];
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int block = 0; block < numBlocks; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 1)
            midi.addEvent(juce::MidiMessage::noteOn(1, scenario.firstNote, (juce::uint8)100), 0);
        if (block == changeBlock)
        {
            midi.addEvent(juce::MidiMessage::noteOff(1, scenario.firstNote), 0);
            midi.addEvent(juce::MidiMessage::noteOn(1, scenario.secondNote, (juce::uint8)100), 0);
        }
        if (block == thirdBlock && scenario.thirdNote >= 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, scenario.thirdNote, (juce::uint8)100), 0);
        const std::function<void()> job = [&] { core->processBlock(buffer, midi); };
        if (twoThreads)
            threads[block % 2].run(job);
        else
            threads[0].run(job);

        for (const auto metadata : midi)
        {
            const auto m = metadata.getMessage();
            if (m.isNoteOnOrOff())
                result.midi.push_back({m.isNoteOn(), m.getNoteNumber(), metadata.samplePosition, block});
        }
        result.audio.insert(result.audio.end(), buffer.getReadPointer(0),
                            buffer.getReadPointer(0) + blockSize);
    }
    return result;
}
} // namespace

TEST(ThreadSwitchingHost, ReleaseAndPressAtABlockStartActInBufferOrder)
{
    const Scenario scenarios[] = {
        {"poly, the same key repeated", {{paramPolymode, 1.0f}}, 60, 60},
        {"mono, Auto portamento jumps",
         {{paramPortamentoMode, 0.0f}, {paramPortamentoIntensity, 0.9f}},
         60,
         72},
        {"mono, Gate envelope: a note after a release is no legato note, so the next one attacks",
         {{paramAdsrMode, 0.5f}, {paramAdsrDecay, 0.2f}, {paramAdsrSustain, 0.2f}},
         60,
         64,
         67},
    };
    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE(scenario.name);
        const auto oneThread = render(scenario, false);
        const auto twoThreads = render(scenario, true);

        // The release comes first, then the new note, and nothing cuts the new note off.
        std::vector<Note> expected{{true, scenario.firstNote, 0, 1},
                                   {false, scenario.firstNote, 0, changeBlock},
                                   {true, scenario.secondNote, 0, changeBlock}};
        if (scenario.thirdNote >= 0)
        {
            expected.push_back({false, scenario.secondNote, 0, thirdBlock});
            expected.push_back({true, scenario.thirdNote, 0, thirdBlock});
        }
        EXPECT_EQ(oneThread.midi, expected);
        EXPECT_EQ(twoThreads.midi, expected);

        ASSERT_EQ(oneThread.audio.size(), twoThreads.audio.size());
        float largestDifference = 0.0f;
        for (size_t i = 0; i < oneThread.audio.size(); ++i)
            largestDifference =
                std::max(largestDifference, std::abs(oneThread.audio[i] - twoThreads.audio[i]));
        EXPECT_LT(largestDifference, 1e-6f) << "the two-thread render sounds different";
    }
}
