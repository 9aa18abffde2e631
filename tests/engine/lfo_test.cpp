/*
 * Checks the LFO handler against exact figures through a fixture that builds a parameter block and
 * an LfoHandler on it. Each test writes rate, sync and tempo into the parameters and calls
 * setRate. It then steps the handler one sample at a time and reads what it writes back into the
 * parameter block (lfoValue, lfoSine, lfoTriangle) or the oscillator's phase, index and wrap flag.
 * Period accuracy, the tempo table, the free-rate law and texts, waveform shapes, random and
 * noise, inversion, retrigger and an extreme tempo are covered.
 */
#include "engine/LfoHandler.h"
#include "engine/ParamHelper.h"
#include "processor/api/RateText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
struct LfoFixture
{
    explicit LfoFixture(float sampleRate = 44100.0f) : params(sampleRate), lfo(params, sampleRate)
    {
        params.tempoBpm = 120.0f;
    }

    void setFree(double value)
    {
        params.lfoSync = false;
        params.lfoRate = (float)value;
        // setRate comes after every write it depends on, so the new sync flag and rate are in
        // place when the rate is worked out.
        lfo.setRate();
    }

    void setSynced(double value, float bpm = 120.0f)
    {
        // Sync, tempo and value are all written before setRate, for the same reason as in setFree.
        params.lfoSync = true;
        params.tempoBpm = bpm;
        params.lfoRate = (float)value;
        lfo.setRate();
    }

    // Sample indices at which the oscillator wrapped, over n samples.
    std::vector<long> wraps(long n)
    {
        std::vector<long> result;
        // Each step advances one sample and wrapped is read right after it, so the recorded index
        // is the sample on which the phase crossed the end of a cycle.
        for (long i = 0; i < n; ++i)
        {
            lfo.step();
            if (lfo.oscillator.wrapped)
                result.push_back(i);
        }
        return result;
    }

    // Declared before lfo so it is constructed first, since the handler is given params in its
    // constructor.
    ParamHelper params;
    LfoHandler lfo;
};

// Beats per cycle of a note-value text: "N/1" whole notes of four beats, "1/D" a D-th note,
// a trailing "." dotted, a trailing "T" triplet.
double beatsOf(const juce::String& text)
{
    juce::String body = text;
    double scale = 1.0;
    // A dot multiplies the length by 1.5 and a triplet by 2/3: "2/1T" is 4·2/1·2/3 = 16/3 beats,
    // which at 120 BPM is 120/(60·16/3) = 0.375 Hz.
    if (body.endsWith("."))
    {
        scale = 1.5;
        body = body.dropLastCharacters(1);
    }
    else if (body.endsWith("T"))
    {
        scale = 2.0 / 3.0;
        body = body.dropLastCharacters(1);
    }
    const double numerator = body.upToFirstOccurrenceOf("/", false, false).getDoubleValue();
    const double denominator = body.fromFirstOccurrenceOf("/", false, false).getDoubleValue();
    // "1/4" gives 4·1/4 = 1 beat, so 2 Hz at 120 BPM.
    return 4.0 * numerator / denominator * scale;
}
} // namespace

TEST(Lfo, PeriodIsExactlySampleRateOverRate)
{
    struct Case
    {
        float sampleRate;
        bool synced;
        double value;
        double periodSamples;
    };
    // Synced values pick table entries as index/31, and free value 1.0 is the 30 Hz top of the
    // free range, so 44100/30 = 1470 and 96000/30 = 3200 samples.
    const Case cases[] = {
        {44100.0f, true, 23.0 / 31, 22050.0}, // "1/4" at 120 BPM: 2 Hz
        {48000.0f, true, 29.0 / 31, 6000.0},  // "1/16" at 120 BPM: 8 Hz
        {44100.0f, false, 1.0, 1470.0},       // 30 Hz
        {96000.0f, false, 1.0, 3200.0},       // 30 Hz
    };
    for (const auto& c : cases)
    {
        LfoFixture f(c.sampleRate);
        if (c.synced)
            f.setSynced(c.value);
        else
            f.setFree(c.value);
        EXPECT_NEAR(c.sampleRate / f.lfo.getRateHz(), c.periodSamples, 1e-6);
        // Rendering 10.5 periods from a fresh phase must give exactly ten wraps, one per completed
        // period.
        const auto w = f.wraps((long)(c.periodSamples * 10.5));
        ASSERT_EQ(w.size(), 10u) << c.periodSamples;
        for (size_t i = 1; i < w.size(); ++i)
            EXPECT_NEAR((double)(w[i] - w[i - 1]), c.periodSamples, 1.0) << c.periodSamples;
        // Each gap may be off by a sample, but the span across nine gaps must also stay within one
        // sample, so rounding must not add up from cycle to cycle.
        EXPECT_NEAR((double)(w[9] - w[0]), 9 * c.periodSamples, 1.0) << "no drift over nine cycles";
    }
}

TEST(Lfo, TempoTableMatchesTheNoteValues)
{
    LfoFixture f;
    std::set<std::string> texts;
    double previousHz = 0.0;
    for (int index = 0; index < LfoHandler::numSyncedRates; ++index)
    {
        // Index i is reached with value i/31, the mapping the period test uses. The expected rate
        // is the tempo in beats per second over the beats per cycle of the displayed text, so text
        // and rate are checked against each other.
        f.setSynced(index / 31.0, 120.0f);
        const auto text = f.lfo.getRateText();
        texts.insert(text.toStdString());
        const double expectedHz = 120.0 / (60.0 * beatsOf(text));
        EXPECT_NEAR(f.lfo.getRateHz(), expectedHz, expectedHz * 1e-9) << "index " << index << " " << text;
        EXPECT_GT(f.lfo.getRateHz(), previousHz) << "rates rise with the index: " << text;
        previousHz = f.lfo.getRateHz();
    }
    // Thirty-two distinct texts mean no two indices share a note value.
    EXPECT_EQ(texts.size(), 32u);

    // 0.5 falls between table entries and lands on "2/1T"; at 90 BPM the same 16/3 beats give
    // 1.5/(16/3) = 0.28125 Hz.
    f.setSynced(0.5, 120.0f);
    EXPECT_EQ(f.lfo.getRateText(), "2/1T");
    EXPECT_NEAR(f.lfo.getRateHz(), 0.375, 1e-12);
    f.setSynced(0.5, 90.0f);
    EXPECT_NEAR(f.lfo.getRateHz(), 0.28125, 1e-12) << "the synced rate follows the tempo";
    f.setSynced(7.0, 120.0f);
    EXPECT_EQ(f.lfo.getRateText(), "1/16T") << "values past the end stay in the table";
}

TEST(Lfo, FreeRateLawAndTexts)
{
    LfoFixture f;
    // The free law runs from 0.02 Hz at value 0 to 30 Hz at value 1, and the text carries two
    // decimals at both ends.
    f.setFree(0.0);
    EXPECT_NEAR(f.lfo.getRateHz(), 0.02, 1e-9);
    EXPECT_EQ(f.lfo.getRateText(), "0.02");
    f.setFree(1.0);
    EXPECT_NEAR(f.lfo.getRateHz(), 30.0, 1e-9);
    EXPECT_EQ(f.lfo.getRateText(), "30.00");

    // publishRateText copies the current text into a RateText and is called again after the switch
    // to sync, so it shows the text of the last setRate.
    RateText published;
    f.lfo.publishRateText(published);
    EXPECT_EQ(published.getText(), "30.00");
    f.setSynced(0.5);
    f.lfo.publishRateText(published);
    EXPECT_EQ(published.getText(), "2/1T");
}

TEST(Lfo, WaveformsOverOneCycle)
{
    // 255 samples per cycle: the phase moves one table position per sample.
    LfoFixture f(255.0f);
    // The free rate is overwritten at once: an increment of 1.0 forces one table position per
    // sample, so sample i is read at phase i.
    f.setFree(0.0);
    f.lfo.oscillator.increment = 1.0;

    std::vector<float> tri, sine, square;
    // Only lfoValue follows the chosen waveform, while lfoTriangle and lfoSine are written on
    // every step, so one run records all three shapes.
    f.lfo.setWaveform(LfoOscillator::rectangleWave);
    for (int i = 0; i < 257; ++i)
    {
        f.lfo.step();
        tri.push_back(f.params.lfoTriangle);
        sine.push_back(f.params.lfoSine);
        square.push_back(f.params.lfoValue);
    }
    // The triangle moves 1/64 per position: 0 at 0, 1 at 64, 0 at 128, -1 at 192. The sine at 32
    // is sin(2π·32/256) = sin(π/4).
    EXPECT_FLOAT_EQ(tri[0], 0.0f);
    EXPECT_FLOAT_EQ(tri[64], 1.0f);
    EXPECT_FLOAT_EQ(tri[128], 0.0f);
    EXPECT_FLOAT_EQ(tri[192], -1.0f);
    EXPECT_NEAR(sine[64], 1.0f, 1e-6);
    EXPECT_NEAR(sine[192], -1.0f, 1e-6);
    EXPECT_NEAR(sine[32], std::sin(juce::MathConstants<double>::pi / 4), 1e-6);
    EXPECT_FLOAT_EQ(square[0], 1.0f);
    EXPECT_FLOAT_EQ(square[127], 1.0f);
    EXPECT_FLOAT_EQ(square[128], -1.0f);
    EXPECT_FLOAT_EQ(square[255], -1.0f);
    // The cycle is 255 positions: the phase wraps from 255 to 1, so the square jumps straight
    // back to +1 and the last table segment is never read.
    EXPECT_FLOAT_EQ(square[256], 1.0f);
    EXPECT_FLOAT_EQ(tri[256], 1.0f / 64.0f);

    // Between table positions the values are interpolated: the square falls through
    // intermediate values inside the one segment at mid-cycle.
    f.lfo.oscillator.phase = 127.5;
    f.lfo.step();
    EXPECT_FLOAT_EQ(f.params.lfoValue, 0.0f);
    EXPECT_NEAR(f.params.lfoTriangle, 0.5f / 64.0f, 1e-7);
}

TEST(Lfo, RandomHoldsForACycleAndNoiseStaysBounded)
{
    LfoFixture f;
    f.setFree(1.0); // 1470 samples per cycle
    f.lfo.setWaveform(LfoOscillator::randomWave);
    std::set<float> held;
    float last = 0.0f;
    // Over twenty cycles the value may change only on samples flagged as wraps. At least 15
    // distinct values means most cycles draw a new one.
    for (int i = 0; i < 1470 * 20; ++i)
    {
        f.lfo.step();
        const float v = f.params.lfoValue;
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
        if (i > 0 && v != last)
        {
            EXPECT_TRUE(f.lfo.oscillator.wrapped)
                << "the random value changes only at a cycle start, sample " << i;
        }
        last = v;
        held.insert(v);
    }
    EXPECT_GE(held.size(), 15u) << "a new value (nearly) every cycle";

    // Noise may go past ±1 up to 1.7. A mean near zero and a mean square above 0.01 show it is
    // centred and not silent.
    f.lfo.setWaveform(LfoOscillator::noiseWave);
    double sum = 0.0, sumSquares = 0.0;
    std::set<float> noise;
    const int n = 20000;
    for (int i = 0; i < n; ++i)
    {
        f.lfo.step();
        const double v = f.params.lfoValue;
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_LE(std::abs(v), 1.7);
        sum += v;
        sumSquares += v * v;
        noise.insert((float)v);
    }
    EXPECT_GT(noise.size(), (size_t)n / 2) << "noise moves every sample";
    EXPECT_NEAR(sum / n, 0.0, 0.05);
    EXPECT_GT(sumSquares / n, 0.01);
}

TEST(Lfo, RandomDrawsCoverTheRangeOfRand)
{
    // The oscillator is used on its own. Each raw draw must lie in 0..0x7fffffff, and each
    // retrigger sets a new randomValue. Extremes past ±0.99 and a mean near zero show the values
    // spread over the whole -1..1 range.
    LfoOscillator oscillator(44100.0);
    float lowest = 1.0f, highest = -1.0f;
    double sum = 0.0;
    for (int i = 0; i < 100000; ++i)
    {
        const auto draw = oscillator.nextRandom();
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, 0x7fffffff);
        oscillator.retrigger();
        lowest = std::min(lowest, (float)oscillator.randomValue);
        highest = std::max(highest, (float)oscillator.randomValue);
        sum += oscillator.randomValue;
    }
    EXPECT_LT(lowest, -0.99f);
    EXPECT_GT(highest, 0.99f);
    EXPECT_GE(lowest, -1.0f);
    EXPECT_LE(highest, 1.0f);
    EXPECT_NEAR(sum / 100000, 0.0, 0.02);
}

TEST(Lfo, InversionAppliesToTheModulationValueOnly)
{
    // Waveform indices 0 to 3 each run in two fixtures with the same settings, stepped in
    // lockstep, with only one of the pair inverted.
    for (int waveform = 0; waveform < 4; ++waveform)
    {
        LfoFixture plain, inverted;
        for (auto* f : {&plain, &inverted})
        {
            f->setFree(0.7);
            f->lfo.setWaveform(waveform);
        }
        inverted.lfo.setInverted(true);
        for (int i = 0; i < 5000; ++i)
        {
            plain.lfo.step();
            inverted.lfo.step();
            // Exact equality holds because inversion only flips the sign of lfoValue, while the
            // sine and triangle outputs stay untouched.
            ASSERT_EQ(inverted.params.lfoValue, -plain.params.lfoValue)
                << "waveform " << waveform << ", sample " << i;
            ASSERT_EQ(inverted.params.lfoSine, plain.params.lfoSine);
            ASSERT_EQ(inverted.params.lfoTriangle, plain.params.lfoTriangle);
        }
    }
}

TEST(Lfo, RetriggerRestartsTheCycle)
{
    LfoFixture f;
    f.setFree(0.6);
    f.lfo.setWaveform(LfoOscillator::rectangleWave);
    // Stepping until the phase passes 140, beyond the mid-cycle position 128, puts the square in
    // its negative half before the retrigger.
    while (f.lfo.oscillator.phase < 140.0)
        f.lfo.step();
    f.lfo.step();
    ASSERT_FLOAT_EQ(f.params.lfoValue, -1.0f) << "set-up: in the negative half";

    // After retrigger the next step reads phase 0, so triangle and sine start at zero and the
    // square at its top.
    f.lfo.retrigger();
    f.lfo.step();
    EXPECT_FLOAT_EQ(f.params.lfoTriangle, 0.0f);
    EXPECT_FLOAT_EQ(f.params.lfoSine, 0.0f);
    EXPECT_FLOAT_EQ(f.params.lfoValue, 1.0f);

    // The random waveform takes a new value at the retrigger.
    f.lfo.setWaveform(LfoOscillator::randomWave);
    // The step comes first so that the value read before the retrigger belongs to the random
    // waveform just selected.
    f.lfo.step();
    const float before = f.params.lfoValue;
    f.lfo.retrigger();
    f.lfo.step();
    EXPECT_NE(f.params.lfoValue, before);
}

TEST(Lfo, AbsurdTempoKeepsThePhaseInsideTheTable)
{
    LfoFixture f;
    // Value 1.0 selects the fastest synced entry, and 1e7 BPM makes the increment far larger than
    // the table. The index must still stay in 0..255 and the output finite.
    f.setSynced(1.0, 1.0e7f); // a broken host tempo
    f.lfo.setWaveform(LfoOscillator::rectangleWave);
    for (int i = 0; i < 1000; ++i)
    {
        f.lfo.step();
        ASSERT_TRUE(std::isfinite(f.params.lfoValue));
        ASSERT_GE(f.lfo.oscillator.index, 0);
        ASSERT_LE(f.lfo.oscillator.index, 255);
    }
}
