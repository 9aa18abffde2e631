// Between two events the processor lets the engine render a run of samples (processRun); while one
// voice sounds alone the engine begins each next sample before the filter has finished the one
// before. Whatever the run lengths, the samples and every state later samples read must be those
// of calling process() once per sample.

#include "EngineFixture.h"

#include <cstring>
#include <functional>

using namespace enginetest;

namespace
{
struct RunRig : EngineTest
{
    void TestBody() override {}
    using EngineTest::engine;
    using EngineTest::manual;
    using EngineTest::notes;
    using EngineTest::set;

    // Runs of these lengths in turn (each cut short where processRun stops early); empty: one
    // process() per sample.
    std::vector<int> runLengths;
    size_t nextRun = 0;

    std::vector<float> renderAll(int samples)
    {
        const juce::ScopedNoDenormals noDenormals;
        std::vector<float> left((size_t)samples), right((size_t)samples);
        for (int i = 0; i < samples;)
        {
            if (runLengths.empty())
            {
                left[(size_t)i] = right[(size_t)i] = 0.0f;
                engine.process(&left[(size_t)i], &right[(size_t)i]);
                ++midiOut.samplePosition;
                ++i;
                continue;
            }
            const int length = std::min(runLengths[nextRun++ % runLengths.size()], samples - i);
            for (int done = 0; done < length;)
            {
                const int rendered =
                    engine.processRun(&left[(size_t)(i + done)], &right[(size_t)(i + done)], length - done);
                EXPECT_GE(rendered, 1);
                EXPECT_LE(rendered, length - done);
                midiOut.samplePosition += rendered;
                done += rendered;
            }
            i += length;
        }
        std::vector<float> out;
        for (int i = 0; i < samples; ++i)
        {
            out.push_back(left[(size_t)i]);
            out.push_back(right[(size_t)i]);
        }
        // The notes the voices reported, and where, are part of what must be the same.
        for (const auto metadata : midiOut.buffer)
        {
            out.push_back((float)metadata.samplePosition);
            out.push_back((float)metadata.getMessage().getNoteNumber());
        }
        midiOut.buffer.clear();
        midiOut.samplePosition = 0;
        return out;
    }
};

struct RunCase
{
    const char* name;
    std::function<void(RunRig&)> setUp;     // before the first note
    std::function<void(RunRig&)> whileHeld; // halfway through the first note
};

void playCase(const RunCase& c, RunRig& rig, std::vector<float>& out)
{
    const auto append = [&out](const std::vector<float>& more)
    { out.insert(out.end(), more.begin(), more.end()); };
    rig.set(paramPolymode, 0.0f);
    rig.set(paramSawVolume, 1.0f);
    rig.set(paramDcoLfoValue, 0.3f);
    rig.set(paramFilterModulationValue, 0.3f);
    rig.set(paramFilterResonance, 0.7f);
    rig.set(paramAdsrRelease, 0.05f);
    c.setUp(rig);
    append(rig.renderAll(441));
    rig.notes().setNoteOn(1, 57, 0.8f);
    append(rig.renderAll(2205));
    c.whileHeld(rig);
    append(rig.renderAll(2205));
    // A second key: a glide to it, then back to the first key when it is let go.
    rig.notes().setNoteOn(1, 64, 0.6f);
    append(rig.renderAll(1500));
    rig.notes().setNoteOff(64);
    append(rig.renderAll(1500));
    rig.notes().setNoteOff(57);
    // The release, the voice's tail and the silence after it.
    append(rig.renderAll(22050));
    rig.notes().setNoteOn(1, 45, 1.0f);
    append(rig.renderAll(3000));
}
} // namespace

TEST(EngineRuns, RenderWhatOneSampleAtATimeRenders)
{
    const auto nothing = [](RunRig&) {};
    const RunCase cases[] = {
        {"default sound", nothing, nothing},
        {"distortion, filter FM from the pulse and a 12 dB slope",
         [](RunRig& r)
         {
             r.set(paramDistortionAmount, 0.6f);
             r.set(paramPulseVolume, 1.0f);
             r.set(paramFmPulse, 1.0f);
             r.set(paramFmIntensity, 0.6f);
             r.set(paramFilter12dB, 1.0f);
         },
         nothing},
        {"portamento, envelope moving, settings changed while a note is held",
         [](RunRig& r)
         {
             r.set(paramPortamentoIntensity, 0.5f);
             r.set(paramAdsrSustain, 0.4f);
             r.set(paramAdsrDecay, 0.3f);
         },
         [](RunRig& r)
         {
             r.set(paramAdsrSustain, 0.9f);
             r.set(paramFilterCutoff, 0.2f);
             r.set(paramVolume, 0.4f);
         }},
        {"legato in gate mode, the pedal pressed while a note is held",
         [](RunRig& r) { r.set(paramAdsrMode, 1.0f); }, [](RunRig& r) { r.manual().setSustain(true); }},
        {"LFO gate mode", [](RunRig& r) { r.set(paramAdsrMode, 0.0f); }, nothing},
        {"poly: two voices sound together", [](RunRig& r) { r.set(paramPolymode, 1.0f); }, nothing},
        {"engine switched off and on while a note is held", nothing,
         [](RunRig& r)
         {
             r.set(paramEngineOff, 1.0f);
             r.renderAll(300);
             r.set(paramEngineOff, 0.0f);
         }},
    };
    // Block- and event-like run lengths, and runs of one sample.
    const std::vector<int> lengths[] = {{1}, {480}, {7, 64, 1, 333, 2, 1024}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RunRig reference;
        std::vector<float> expected;
        playCase(c, reference, expected);
        float peak = 0.0f;
        for (auto x : expected)
            peak = std::max(peak, std::abs(x));
        EXPECT_GT(peak, 0.01f) << "the case must make sound";
        for (const auto& runLengths : lengths)
        {
            SCOPED_TRACE(runLengths.size() == 1 ? runLengths[0] : -1);
            RunRig runs;
            runs.runLengths = runLengths;
            std::vector<float> out;
            playCase(c, runs, out);
            ASSERT_EQ(out.size(), expected.size());
            size_t firstDifference = out.size();
            for (size_t i = 0; i < out.size() && firstDifference == out.size(); ++i)
                if (std::memcmp(&out[i], &expected[i], sizeof(float)) != 0)
                    firstDifference = i;
            EXPECT_EQ(firstDifference, out.size()) << "first different value at " << firstDifference;
        }
    }
}
