#include "engine/LfoHandler.h"
#include "engine/ParamHelper.h"
#include "look/ZarnTempoLed.h"

#include <gtest/gtest.h>

// The tempo LED reading the engine's own LFO, stepped as the audio thread steps it, polled every
// 50 ms of audio as the LED's timer would.
namespace
{
struct LfoLed
{
    static constexpr float sampleRate = 44100.0f;
    static constexpr int samplesPerPoll = 2205; // 50 ms

    LfoLed() : params(sampleRate), lfo(params, sampleRate)
    {
        params.tempoBpm = 120.0f;
        led.setLfo(lfo);
    }

    void setSyncedRate(double value)
    {
        params.lfoSync = true;
        params.lfoRate = (float)value;
        lfo.setRate();
    }

    void setFreeRate(double value)
    {
        params.lfoSync = false;
        params.lfoRate = (float)value;
        lfo.setRate();
    }

    // Runs one poll period of audio, then the LED's poll; returns the triangle it saw.
    double poll()
    {
        for (int i = 0; i < samplesPerPoll; ++i)
            lfo.step();
        led.timerCallback();
        return lfo.getTriangleValue();
    }

    ParamHelper params;
    LfoHandler lfo;
    ZarnTempoLed led;
};
} // namespace

TEST(TempoLedWithLfo, TwoHertzLfoLightsTheLampForTheUpperHalfOfEachCycle)
{
    LfoLed rig;
    rig.setSyncedRate(23.0 / 31.0); // a quarter note at 120 BPM: 2 Hz
    ASSERT_NEAR(rig.lfo.getRateHz(), 2.0, 1e-9);

    int lit = 0, changes = 0;
    bool last = rig.led.ledOn;
    for (int i = 0; i < 40; ++i) // four cycles
    {
        const double triangle = rig.poll();
        EXPECT_EQ(rig.led.ledOn, triangle > 0.0) << "poll " << i << ", triangle " << triangle;
        EXPECT_EQ(rig.led.ledButton.getToggleState(), rig.led.ledOn);
        lit += rig.led.ledOn ? 1 : 0;
        changes += rig.led.ledOn != last ? 1 : 0;
        last = rig.led.ledOn;
    }
    EXPECT_NEAR(lit, 20, 2);
    EXPECT_GE(changes, 7);
    EXPECT_LE(changes, 9);
}

TEST(TempoLedWithLfo, FastLfoKeepsTheLampOn)
{
    LfoLed rig;
    rig.setFreeRate(1.0); // 30 Hz
    ASSERT_GT(rig.lfo.getRateHz(), 8.0);
    for (int i = 0; i < 20; ++i)
    {
        rig.poll();
        EXPECT_TRUE(rig.led.ledOn) << "poll " << i;
    }
}
