#include "EngineFixture.h"

#include "engine/Arpeggiator.h"
#include "engine/AutoVoiceController.h"
#include "engine/Sequencer.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace enginetest;

namespace
{
// Two engines with the same sound; the second one's settings can be changed to compare outputs.
class ProcessTest : public ::testing::Test
{
protected:
    struct Rig : EngineTest
    {
        void TestBody() override {}
        using EngineTest::engine;
        using EngineTest::render;
        using EngineTest::set;
    };

    static std::vector<float> play(Rig& rig, int samples)
    {
        rig.engine.voiceController->setNoteOn(1, 57, 1.0f);
        std::vector<float> out;
        for (int i = 0; i < samples; ++i)
        {
            float left = 0.0f, right = 0.0f;
            rig.engine.process(&left, &right);
            EXPECT_EQ(left, right);
            out.push_back(left);
        }
        return out;
    }

    Rig a, b;
};
} // namespace

TEST_F(ProcessTest, OutputIsTheVoiceSumTimesTheSmoothedVolume)
{
    b.set(paramVolume, 1.0f);
    const auto quiet = play(a, 20000);
    const auto loud = play(b, 20000);
    const float ratio = 24.99938f / 136.8f;
    double energy = 0.0;
    for (int i = 15000; i < 20000; ++i)
    {
        ASSERT_NEAR(quiet[(size_t)i], loud[(size_t)i] * ratio, 1e-4f * std::abs(loud[(size_t)i]) + 1e-7f)
            << i;
        energy += quiet[(size_t)i] * quiet[(size_t)i];
    }
    EXPECT_GT(energy, 0.0) << "the note sounds";
}

TEST_F(ProcessTest, VolumeZeroIsSilentAndDistortionChangesTheSound)
{
    a.set(paramVolume, 0.0f);
    for (float s : play(a, 4000))
        ASSERT_EQ(s, 0.0f);

    b.set(paramDistortionAmount, 1.0f);
    Rig clean;
    const auto distorted = play(b, 4000);
    const auto plain = play(clean, 4000);
    EXPECT_NE(distorted, plain);
}

TEST_F(ProcessTest, SampleRateChangeFadesTheOutputInAgain)
{
    const auto settled = play(a, 20000);
    float peak = 0.0f;
    for (int i = 10000; i < 20000; ++i)
        peak = std::max(peak, std::abs(settled[(size_t)i]));

    a.engine.setSampleRate(48000.0f);
    EXPECT_EQ(a.engine.getLastChangedParameterId(), paramArpSeqTempo);
    EXPECT_EQ(a.engine.paramHelper->volumeSmoother.current, 0.0f);
    EXPECT_NEAR(a.engine.paramHelper->volumeSmoother.coefficient, 1000.0f * 48000.0f / 44100.0f, 0.05f);
    float left = 0.0f, right = 0.0f;
    a.engine.process(&left, &right);
    EXPECT_LT(std::abs(left), peak * 0.01f) << "the first sample after the change starts from silence";

    a.engine.setSampleRate(0.0f);
    EXPECT_EQ(a.engine.paramHelper->volumeSmoother.sampleRate, 44100.0f) << "a rate of 0 counts as 44100";
}

// A host's rate is used only inside the range the engine is made for: at 4 kHz the output peaked
// at 14,000, at 10 Hz in the hundreds, and at a millionth of a hertz the pitch drift looped for
// good on the audio thread. Outside the range a playing note renders silence (and the call ends);
// at either end of the range it sounds within bounds.
TEST_F(ProcessTest, RatesOutsideTheSupportedRangeRenderSilence)
{
    struct Case
    {
        float rate;
        bool sounds;
    };
    const Case cases[] = {{4000.0f, false},
                          {10.0f, false},
                          {1.0e-6f, false},
                          {1.0e7f, false},
                          {std::numeric_limits<float>::infinity(), false},
                          {SynthEngine::minSampleRate, true},
                          {SynthEngine::maxSampleRate, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        Rig rig;
        rig.set(paramFilterResonance, 1.0f);
        rig.engine.setSampleRate(c.rate);
        const auto partsRate = rig.engine.paramHelper->volumeSmoother.sampleRate;
        EXPECT_GE(partsRate, SynthEngine::minSampleRate);
        EXPECT_LE(partsRate, SynthEngine::maxSampleRate);

        rig.engine.voiceController->setNoteOn(1, 96, 1.0f);
        std::vector<float> left(8192, 0.0f), right(8192, 0.0f);
        float peak = 0.0f;
        for (int block = 0; block < 4; ++block)
        {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            for (int i = 0; i < (int)left.size();)
                i += rig.engine.processRun(left.data() + i, right.data() + i, (int)left.size() - i);
            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
                peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
            }
        }
        if (c.sounds)
        {
            EXPECT_GT(peak, 0.01f);
            EXPECT_LT(peak, 2.0f);
        }
        else
            EXPECT_EQ(peak, 0.0f);
    }
}

// A voice left silent for half a day (its count of samples since its sound ended near the top of
// an int) stays silent: the count must not wrap and restart the voice's tail, which would render
// (inaudibly) at full cost for hours.
TEST(SilentVoices, StaySilentAfterHalfADay)
{
    struct Case
    {
        const char* name;
        juce::String player; // the parameter that makes the voice play, empty for the keyboard
        SynthVoice& (*voiceOf)(SynthEngine&);
    };
    const Case cases[] = {
        {"keyboard voice",
         {},
         [](SynthEngine& e) -> SynthVoice& { return e.voiceController->manualController->getVoice(0); }},
        {"arpeggiator voice", paramArpEnabled,
         [](SynthEngine& e) -> SynthVoice&
         { return e.voiceController->autoController->getArpeggiator().getVoice(); }},
        {"sequencer voice", paramSeqEnabled,
         [](SynthEngine& e) -> SynthVoice&
         { return e.voiceController->autoController->getSequencer().getVoice(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        struct Rig : EngineTest
        {
            void TestBody() override {}
            using EngineTest::engine;
            using EngineTest::render;
            using EngineTest::set;
        } rig;
        if (c.player.isNotEmpty())
            rig.set(c.player, 1.0f);
        rig.render(16);
        auto& voice = c.voiceOf(rig.engine);
        ASSERT_TRUE(voice.isSilent());
        voice.samplesSinceEnd = std::numeric_limits<int>::max() - 100;
        rig.render(1000);
        EXPECT_TRUE(voice.isSilent());
        EXPECT_GE(voice.samplesSinceEnd, voice.tailLength);
    }
}
