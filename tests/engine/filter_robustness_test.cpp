/*
 * Pushes the voice filter with extreme, random and non-finite controls and inputs, and checks that
 * the output stays finite and bounded and that the state recovers. Other tests read the ladder
 * through getLadder to check the resonance pull-back, the clamp at the top of the cutoff range and
 * the clearing on a sample-rate change. The side-by-side tests pair each filter run through
 * processVoices with an identically built filter run through process alone on the same inputs and
 * controls, and compare them with exact equality, so any difference in rounding fails. When a
 * residence is passed, state stays in lane order between calls; removing, reordering, retuning and
 * regrowing the voices, and finally dropping the residence, check that each filter still gets its
 * own state back.
 */
#include "engine/VoiceFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The phase in cycles is wrapped by fmod and mapped onto −1 to 1; at 441 Hz and 44100 Hz, sample
// 50 is half a cycle in and gives 0.
float saw(int i, double frequency, float sampleRate)
{
    return 2.0f * (float)std::fmod(i * frequency / sampleRate, 1.0) - 1.0f;
}
} // namespace

TEST(VoiceFilterRobustness, SweepOfEveryControlGivesOnlyFiniteBoundedOutput)
{
    // A fixed seed makes every run draw the same sweep, so a failure names a block that can be
    // replayed.
    std::mt19937 random(7);
    // random() % size picks an entry; uniform draws a fresh value between lo and hi on each call.
    auto pick = [&](std::vector<float> values) { return values[random() % values.size()]; };
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };

    for (float sampleRate : {44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f})
    {
        VoiceFilter filter(sampleRate);
        VoiceFilter::Controls controls;
        float peak = 0.0f;
        // 600 blocks of 64 samples make 38400 samples per rate, with one filter kept running
        // across all blocks so its state carries through every control jump.
        for (int block = 0; block < 600; ++block)
        {
            // Extremes mixed with values anywhere in between, changed every 64 samples.
            controls.cutoff = random() % 2 ? pick({-2.0f, 0.0f, 1.0f, 1.5f, 4.0f}) : uniform(-0.5f, 2.0f);
            controls.resonance = random() % 2 ? pick({0.0f, 0.5f, 1.0f}) : uniform(0.0f, 1.0f);
            controls.fmAmount = random() % 3 == 0 ? 0.0f : uniform(-1.0f, 1.0f);
            controls.pitch = pick({0.0f, 24.0f, 60.0f, 127.0f, 160.0f});
            controls.keyAmount = random() % 2 ? pick({0.0f, 1.0f}) : uniform(0.0f, 1.0f);
            controls.volumeCorrection = random() % 2;
            controls.twelveDb = random() % 2;
            // A level of 0 gives silent blocks; a level of 3 drives the saw past full scale.
            const float level = pick({0.0f, 0.01f, 1.0f, 3.0f});
            const double frequency = pick({30.0f, 440.0f, 5000.0f, 19000.0f});

            for (int i = 0; i < 64; ++i)
            {
                const float y = filter.process(level * saw(block * 64 + i, frequency, sampleRate), controls);
                ASSERT_TRUE(std::isfinite(y)) << sampleRate << " Hz, block " << block << ", cutoff "
                                              << controls.cutoff << ", resonance " << controls.resonance;
                peak = std::max(peak, std::fabs(y));
            }
        }
        // Inputs reach ±3, yet the whole sweep must stay below 1; the lower check rules out a
        // filter that stayed silent throughout.
        EXPECT_LT(peak, 1.0f) << sampleRate << " Hz";
        EXPECT_GT(peak, 0.0f) << sampleRate << " Hz";
    }
}

TEST(VoiceFilterRobustness, NonFiniteInputsDoNotPoisonTheState)
{
    struct Case
    {
        const char* name;
        // The captureless lambdas below convert to this plain function pointer; each one changes a
        // single control or the input sample.
        void (*poison)(VoiceFilter::Controls&, float& input);
    };
    const std::vector<Case> cases = {
        {"NaN cutoff", [](VoiceFilter::Controls& c, float&) { c.cutoff = notANumber; }},
        {"infinite cutoff", [](VoiceFilter::Controls& c, float&) { c.cutoff = infinity; }},
        {"NaN pitch (tuning or retuning)", [](VoiceFilter::Controls& c, float&) { c.pitch = notANumber; }},
        {"infinite pitch", [](VoiceFilter::Controls& c, float&) { c.pitch = -infinity; }},
        {"NaN key amount", [](VoiceFilter::Controls& c, float&) { c.keyAmount = notANumber; }},
        {"NaN FM", [](VoiceFilter::Controls& c, float&) { c.fmAmount = notANumber; }},
        {"huge FM", [](VoiceFilter::Controls& c, float&) { c.fmAmount = 3e38f; }},
        {"NaN resonance", [](VoiceFilter::Controls& c, float&) { c.resonance = notANumber; }},
        {"NaN input", [](VoiceFilter::Controls&, float& x) { x = notANumber; }},
        {"infinite input", [](VoiceFilter::Controls&, float& x) { x = infinity; }},
        {"huge input", [](VoiceFilter::Controls&, float& x) { x = 1e30f; }},
    };

    for (const auto& c : cases)
    {
        VoiceFilter clean(44100.0f), poisoned(44100.0f);
        VoiceFilter::Controls controls;
        controls.cutoff = 0.6f;
        controls.resonance = 0.3f;
        controls.pitch = 60.0f;
        controls.keyAmount = 0.5f;

        // Both filters see the same saw; only the poisoned one gets the bad control or input, and
        // only when poison is set. Energy is summed only when both pointers are passed.
        auto run = [&](int from, int to, bool poison, double* energyClean, double* energyPoisoned)
        {
            for (int i = from; i < to; ++i)
            {
                const float x = 0.5f * saw(i, 220.0, 44100.0f);
                auto bad = controls;
                float badInput = x;
                if (poison)
                    c.poison(bad, badInput);
                const float a = clean.process(x, controls);
                const float b = poisoned.process(badInput, bad);
                // The poisoned filter must give finite output even on the samples where it is
                // poisoned.
                ASSERT_TRUE(std::isfinite(b)) << c.name << " at sample " << i;
                if (energyClean != nullptr)
                {
                    *energyClean += (double)a * a;
                    *energyPoisoned += (double)b * b;
                }
            }
        };

        run(0, 2000, false, nullptr, nullptr);
        // The poison lasts 100 samples, from 2000 to 2099.
        run(2000, 2100, true, nullptr, nullptr);
        // 5900 clean samples let any disturbance die out before the energies are compared.
        run(2100, 8000, false, nullptr, nullptr);
        double energyClean = 0.0, energyPoisoned = 0.0;
        run(8000, 12000, false, &energyClean, &energyPoisoned);
        ASSERT_GT(energyClean, 0.0);
        // Over the 4000 samples the energies must agree within 1 percent, which a state left stuck
        // or silent would fail.
        EXPECT_NEAR(energyPoisoned / energyClean, 1.0, 0.01) << c.name << ": the filter did not recover";
    }
}

TEST(VoiceFilterRobustness, ResonanceIsPulledBackNearTheTopOfTheCutoffRange)
{
    // This is the feedback k expected at resonance 1 where no pull-back applies; the cases expect
    // k to scale linearly with resonance, with 0.5 giving half.
    const float fullFeedback = 5.714286f;
    VoiceFilter filter(44100.0f);
    VoiceFilter::Controls controls;

    struct Case
    {
        float cutoff;
        float resonance;
        float expectedFeedback; // negative: derived from the measured cutoff ratio
    };
    for (const auto& c : std::vector<Case>{{0.3f, 0.0f, 0.0f},
                                           {0.3f, 1.0f, fullFeedback},
                                           {0.3f, 0.5f, 0.5f * fullFeedback},
                                           {1.2f, 1.0f, fullFeedback * 0.79f},
                                           {3.0f, 1.0f, fullFeedback * 0.79f},
                                           {1.2f, 0.0f, 0.0f},
                                           {1.05f, 1.0f, -1.0f}})
    {
        controls.cutoff = c.cutoff;
        controls.resonance = c.resonance;
        // The same filter serves every case, and the checks read the ladder after one sample, so k
        // and cutoffHz must follow the controls at once.
        filter.process(0.0f, controls);
        const auto& ladder = filter.getLadder();
        const std::string name =
            "cutoff " + std::to_string(c.cutoff) + ", resonance " + std::to_string(c.resonance);

        float expected = c.expectedFeedback;
        if (expected < 0.0f)
        {
            // Between 0.35 and 0.7 of the top the pull-back grows linearly with the cutoff.
            const float q = ladder.cutoffHz / ladder.maxCutoff;
            ASSERT_GT(q, 0.35f) << name;
            ASSERT_LT(q, 0.7f) << name;
            // The pull-back is 0.6·q − 0.21: it is zero at q = 0.35, 0.09 at q = 0.5 (k = 0.91 of
            // full), and 0.21 at q = 0.7, where it meets the flat 0.79 factor the cases above
            // expect at high cutoffs.
            expected = fullFeedback * (1.0f - (0.6f * q - 0.21f));
        }
        EXPECT_NEAR(ladder.k, expected, 1e-4f) << name;
        EXPECT_LE(ladder.cutoffHz, ladder.maxCutoff) << name;
    }

    // A cutoff beyond the top is clamped to it.
    controls.cutoff = 3.0f;
    filter.process(0.0f, controls);
    EXPECT_EQ(filter.getLadder().cutoffHz, filter.getLadder().maxCutoff);
    // At 44100 Hz the top is (66150 + 1000) / 4 = 16787.5 Hz.
    EXPECT_FLOAT_EQ(filter.getLadder().maxCutoff, (1.5f * 44100.0f + 1000.0f) / 4.0f);
}

TEST(VoiceFilterRobustness, FmSmoothingResetsAtOnceWhenFmStops)
{
    VoiceFilter filter(44100.0f);
    VoiceFilter::Controls controls;
    controls.fmAmount = 0.8f;
    for (int i = 0; i < 8; ++i)
        filter.process(0.1f, controls);
    // After eight samples at 0.8 the smoothed FM value has arrived within 1e-4; stopping FM must
    // then drop it to exactly zero in one sample.
    EXPECT_NEAR(filter.getFmValue(), 0.8f, 1e-4f);

    controls.fmAmount = 0.0f;
    filter.process(0.1f, controls);
    EXPECT_EQ(filter.getFmValue(), 0.0f);

    // In the static mix, a zero first argument, or every source switched off, gives exactly zero;
    // the last two checks pin two mixes of enabled sources to fixed values.
    EXPECT_EQ(VoiceFilter::fmAmount(0.0f, true, 1.0f, true, 1.0f, true, 1.0f, true, 1.0f), 0.0f);
    EXPECT_EQ(VoiceFilter::fmAmount(0.5f, false, 1.0f, false, 1.0f, false, 1.0f, false, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(VoiceFilter::fmAmount(0.5f, false, 0.9f, true, -0.4f, true, 0.7f, false, 0.1f), -0.1f);
    EXPECT_FLOAT_EQ(VoiceFilter::fmAmount(0.5f, false, 0.9f, false, -0.4f, false, 0.7f, true, 0.2f), 0.05f);
}

TEST(VoiceFilterRobustness, SampleRateChangeSilencesARingingFilter)
{
    VoiceFilter filter(44100.0f);
    VoiceFilter::Controls controls;
    controls.cutoff = 0.6f;
    controls.resonance = 1.0f;
    filter.process(1.0f, controls);
    for (int i = 0; i < 20000; ++i)
        filter.process(0.0f, controls);
    // One impulse at full resonance is followed by 20000 silent samples; the last stage must still
    // be moving for the clearing below to mean anything.
    ASSERT_GT(std::fabs(filter.getLadder().stage[3]), 0.0f) << "expected a self-oscillating filter";

    // setSampleRate moves the top of the cutoff range with the new rate and clears the ladder, so
    // silent input then gives exactly zero for 1000 samples.
    filter.setSampleRate(96000.0f);
    EXPECT_FLOAT_EQ(filter.getLadder().maxCutoff, (1.5f * 96000.0f + 1000.0f) / 4.0f);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(filter.process(0.0f, controls), 0.0f) << "sample " << i;
}

TEST(VoiceFilterRobustness, VoicesFilteredSideBySideMatchSingleVoicesExactly)
{
    // Seed 11 keeps the random controls the same on every run.
    std::mt19937 random(11);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };

    // Every vector code this processor runs, with and without the state kept in lane order
    // between samples, and counts that fill four lanes, eight lanes, part of either, and more
    // than one group.
    struct Code
    {
        // When resident is set, the Residence is passed so that lane-ordered state stays between
        // samples; otherwise nullptr is passed.
        VoiceFilter::LaneCode code;
        bool resident;
        const char* name;
    };
    std::vector<Code> codes{{VoiceFilter::LaneCode::baseline, false, "baseline"},
                            {VoiceFilter::LaneCode::baseline, true, "baseline resident"}};
    // The AVX codes join only when the processor offers them; the baseline codes are always
    // checked.
    if (VoiceFilter::fastestLaneCode() == VoiceFilter::LaneCode::avx)
    {
        codes.push_back({VoiceFilter::LaneCode::avx, false, "AVX"});
        codes.push_back({VoiceFilter::LaneCode::avx, true, "AVX resident"});
    }
    else
    {
        std::cout << "[ NOTE     ] this processor has no AVX: only the baseline lanes are checked\n";
    }

    for (const auto& [code, resident, codeName] : codes)
        for (int count : {1, 2, 3, 4, 5, 6, 8, 9, 12})
        {
            // A fresh Residence is made for each code and count, so no lane state leaks from one
            // run into the next.
            FilterLanes::Residence residence;
            // The filters live behind unique_ptr, so the raw pointers handed to processVoices stay
            // valid as the vectors grow.
            std::vector<std::unique_ptr<VoiceFilter>> single, batched;
            std::vector<VoiceFilter*> batchedPointers;
            for (int v = 0; v < count; ++v)
            {
                single.push_back(std::make_unique<VoiceFilter>(48000.0f));
                batched.push_back(std::make_unique<VoiceFilter>(48000.0f));
                batchedPointers.push_back(batched.back().get());
            }

            std::vector<VoiceFilter::Controls> controls((size_t)count);
            std::vector<float> inputs((size_t)count), outputs((size_t)count);
            for (int n = 0; n < 6000; ++n)
            {
                for (int v = 0; v < count; ++v)
                {
                    auto& c = controls[(size_t)v];
                    if (n % 500 == 0)
                    {
                        c.cutoff = uniform(0.0f, 1.3f);
                        // Odd voices sit at full resonance, so self-oscillating lanes sit next to
                        // lanes with lower resonance.
                        c.resonance = v % 2 ? 1.0f : uniform(0.0f, 1.0f);
                        c.fmAmount = uniform(-0.3f, 0.3f);
                        c.pitch = uniform(30.0f, 90.0f);
                        c.keyAmount = uniform(0.0f, 1.0f);
                        c.volumeCorrection = random() % 2;
                        c.twelveDb = random() % 2;
                    }
                    // Voice 0 gets one NaN at sample 3000; since NaN never compares equal, the
                    // exact check also requires both paths to keep their outputs free of NaN and
                    // identical afterwards.
                    inputs[(size_t)v] = n == 3000 && v == 0 ? notANumber : saw(n, 70.0 + 50.0 * v, 48000.0f);
                }
                // Now and then a voice is filtered on its own, as when voices leave the group.
                const bool alone = n % 700 >= 690;
                // Samples 690 to 699 of every 700 run the batched filters one by one, so state
                // must pass between the lanes and process without a seam.
                if (alone)
                    for (int v = 0; v < count; ++v)
                        outputs[(size_t)v] =
                            batched[(size_t)v]->process(inputs[(size_t)v], controls[(size_t)v]);
                else
                    VoiceFilter::processVoices(batchedPointers.data(), inputs.data(), controls.data(),
                                               outputs.data(), count, code, resident ? &residence : nullptr);
                for (int v = 0; v < count; ++v)
                {
                    // The single filters are always run alone, and every batched output must match
                    // theirs bit for bit.
                    const float expected = single[(size_t)v]->process(inputs[(size_t)v], controls[(size_t)v]);
                    ASSERT_EQ(outputs[(size_t)v], expected)
                        << codeName << " lanes, " << count << " voices, voice " << v << ", sample " << n;
                }
            }
        }
}

// Filters whose state lives in lane order between samples get it back when the residence goes,
// when one of them goes, when the voices change places, and when their number crosses from eight
// lanes to four (the baseline code's widths, and AVX's paired half-band memories) or down to one
// voice, which is filtered on its own.
TEST(VoiceFilterRobustness, StateKeptInLanesComesBackWhenTheResidenceOrAVoiceGoes)
{
    std::vector<VoiceFilter::LaneCode> codes{VoiceFilter::LaneCode::baseline};
    if (VoiceFilter::fastestLaneCode() == VoiceFilter::LaneCode::avx)
        codes.push_back(VoiceFilter::LaneCode::avx);

    for (const auto code : codes)
    {
        const char* codeName = code == VoiceFilter::LaneCode::avx ? "AVX" : "baseline";
        // Two sample rates side by side: each lane keeps its own voice's rate constants.
        std::vector<std::unique_ptr<VoiceFilter>> single, batched;
        auto add = [&](int v)
        {
            // Odd voices run at 44100 Hz and even ones at 48000 Hz, so neighbouring lanes hold
            // different rate constants.
            const float rate = v % 2 ? 44100.0f : 48000.0f;
            single.push_back(std::make_unique<VoiceFilter>(rate));
            batched.push_back(std::make_unique<VoiceFilter>(rate));
        };
        for (int v = 0; v < 7; ++v)
            add(v);
        // The residence is held by unique_ptr so the last phase can destroy it while the filters
        // live on.
        auto residence = std::make_unique<FilterLanes::Residence>();

        int n = 0;
        auto run = [&](int samples, bool sideBySide, const char* phase)
        {
            // The count, pointers and controls are rebuilt at the start of each phase, so lane
            // positions follow the current order of batched.
            const int count = (int)batched.size();
            std::vector<VoiceFilter*> pointers;
            std::vector<VoiceFilter::Controls> controls((size_t)count);
            std::vector<float> inputs((size_t)count), outputs((size_t)count);
            for (int v = 0; v < count; ++v)
            {
                pointers.push_back(batched[(size_t)v].get());
                // The cutoff climbs 0.1 per voice, from 0.3 to 0.9 for seven voices, all at
                // resonance 0.9.
                controls[(size_t)v].cutoff = 0.3f + 0.1f * (float)v;
                controls[(size_t)v].resonance = 0.9f;
            }
            for (int i = 0; i < samples; ++i, ++n)
            {
                for (int v = 0; v < count; ++v)
                    inputs[(size_t)v] = saw(n, 90.0 + 40.0 * v, 48000.0f);
                if (sideBySide)
                    VoiceFilter::processVoices(pointers.data(), inputs.data(), controls.data(),
                                               outputs.data(), count, code, residence.get());
                else
                    for (int v = 0; v < count; ++v)
                        outputs[(size_t)v] =
                            batched[(size_t)v]->process(inputs[(size_t)v], controls[(size_t)v]);
                for (int v = 0; v < count; ++v)
                    ASSERT_EQ(outputs[(size_t)v],
                              single[(size_t)v]->process(inputs[(size_t)v], controls[(size_t)v]))
                        << codeName << ", " << phase << ", voice " << v << ", sample " << n;
            }
        };

        run(300, true, "seven voices");
        // The third voice ends while its state is in lane 2; the ones after it move down a lane.
        batched.erase(batched.begin() + 2);
        single.erase(single.begin() + 2);
        run(300, true, "a voice gone");
        // A rate change while the state is in lanes clears it and brings new rate constants along.
        batched[1]->setSampleRate(96000.0f);
        single[1]->setSampleRate(96000.0f);
        run(300, true, "a rate changed");
        // The first voice moves to the end: every voice changes lanes.
        std::rotate(batched.begin(), batched.begin() + 1, batched.end());
        std::rotate(single.begin(), single.begin() + 1, single.end());
        run(300, true, "voices reordered");
        // Three voices end: the rest fit four lanes; then one is left, then five again.
        batched.erase(batched.begin(), batched.begin() + 3);
        single.erase(single.begin(), single.begin() + 3);
        run(300, true, "three voices");
        batched.erase(batched.begin() + 1, batched.end());
        single.erase(single.begin() + 1, single.end());
        run(300, true, "one voice");
        // add(v) starts the new voices from fresh filters, with rates alternating from 48000 Hz
        // again.
        for (int v = 0; v < 4; ++v)
            add(v);
        run(300, true, "five voices");
        // Back and forth across four voices, where AVX lays the half-band memories out anew.
        batched.pop_back();
        single.pop_back();
        run(300, true, "four voices again");
        for (int v = 0; v < 3; ++v)
            add(v);
        run(300, true, "seven voices again");
        batched.erase(batched.begin(), batched.begin() + 5);
        single.erase(single.begin(), single.begin() + 5);
        run(300, true, "two voices");
        // With the residence gone, each filter's state must be back in the filter itself for
        // process alone to continue exactly.
        residence.reset();
        run(300, false, "residence gone, one voice at a time");
    }
}

TEST(VoiceFilterRobustness, CutoffReturningToAnEarlierValueAfterSideBySideFilteringIsRecomputed)
{
    // reference only ever runs through process; mixed takes one sample through processVoices in
    // between.
    VoiceFilter reference(44100.0f), mixed(44100.0f);
    VoiceFilter* mixedPointer = &mixed;
    VoiceFilter::Controls a, b;
    a.cutoff = 0.4f;
    b.cutoff = 0.9f;
    b.resonance = 0.8f;

    // Feeds the same saw sample to both filters, routing mixed either alone or side by side as a
    // group of one.
    auto both = [&](const VoiceFilter::Controls& c, bool sideBySide, int n)
    {
        const float x = saw(n, 200.0, 44100.0f);
        float out;
        if (sideBySide)
            VoiceFilter::processVoices(&mixedPointer, &x, &c, &out, 1);
        else
            out = mixed.process(x, c);
        ASSERT_EQ(out, reference.process(x, c)) << "sample " << n;
    };
    int n = 0;
    for (; n < 500; ++n)
        both(a, false, n);
    // One sample runs with cutoff b side by side; after it, mixed must recompute what it derives
    // from cutoff a rather than treat a as unchanged since its own last call.
    both(b, true, n++);
    for (; n < 1000; ++n)
        both(a, false, n);
}
