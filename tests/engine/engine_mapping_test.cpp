/*
 * Checks how SynthEngine::parameterChanged turns a raw value into engine state, read back through
 * the parameter helper, the voice controllers and the LFO handler. Two tables drive loops that
 * call parameterChanged and compare a read-back value: the first with mapped numbers, the second
 * with the on/off point of switches. The cases of each loop share one engine and are not reset in
 * between, so earlier cases leave their state behind. Further tests cover values recomputed from a
 * companion parameter, published rate texts, tracking of the last changed parameter and action
 * parameters. A last test covers preset steps, which timerCallback carries out later and holds
 * back while MIDI learn is on.
 */
#include "EngineFixture.h"

#include "engine/ArpSeqClock.h"
#include "engine/LfoHandler.h"
#include "engine/AutoVoiceController.h"
#include "engine/SequencerStepController.h"

#include <functional>

using namespace enginetest;

namespace
{
// One mapping check: sending value to the parameter id must make field read expected, within
// tolerance.
struct MappingCase
{
    const char* id;
    float value;
    // Returns double so that int, bool and float targets can all be compared with EXPECT_NEAR.
    std::function<double(SynthEngine&)> field;
    double expected;
    // The volume and some dcolfovalue cases widen this because their expected values are rounded
    // decimals.
    double tolerance = 1e-5;
};

// Builds a reader lambda for a parameter-helper member and casts it to double for the comparison.
#define FIELD(name) [](SynthEngine& e) { return (double)e.paramHelper->name; }

std::vector<MappingCase> mappingCases()
{
    // Order matters: full range and snap stay off here, so filterEnvelopeValue keeps its 0.63
    // scale (1.0 gives 0.63, 0.5 gives (√2 − 1)·0.63). Mode cases probe their boundaries:
    // portamentomode jumps from 0 to 1 between 0.24 and 0.25. The mainsyncmode cases send values
    // above 1, and 1.4 reads 1. The arpseqlength cases give 1 step at 0, 16 at 1/6 and 96 at 1.
    return {
        {"volume", 0.0f, FIELD(volume), 0.0},
        {"volume", 0.5f, FIELD(volume), 24.99938, 1e-3},
        {"volume", 1.0f, FIELD(volume), 136.8, 1e-3},
        {"filtercutoff", 0.37f, FIELD(filterCutoff), 0.37},
        {"filterresonance", 0.5f, FIELD(filterResonance), 0.4142136},
        {"filterresonance", 1.0f, FIELD(filterResonance), 1.0},
        {"filtermodulationvalue", 0.5f, FIELD(filterModulation), 0.5 * (std::sqrt(20.0) - 1.0) / 19.0},
        {"filtermodulationvalue", 1.0f, FIELD(filterModulation), 0.5},
        {"filterenvelopevalue", 1.0f, FIELD(filterEnvelopeValue), 0.63},
        {"filterenvelopevalue", 0.5f, FIELD(filterEnvelopeValue), (std::sqrt(2.0) - 1.0) * 0.63},
        {"adsrattack", 0.5f, FIELD(adsrAttack), 0.1625},
        {"adsrdecay", 1.0f, FIELD(adsrDecay), 1.0},
        {"adsrsustain", 0.3f, FIELD(adsrSustain), 0.3},
        {"adsrrelease", 0.5f, FIELD(adsrRelease), 0.2375},
        {"portamentomode", 0.24f, FIELD(portamentoMode), 0},
        {"portamentomode", 0.25f, FIELD(portamentoMode), 1},
        {"portamentomode", 0.75f, FIELD(portamentoMode), 2},
        {"octavetranspose", 0.2f, FIELD(octaveTranspose), -12},
        {"octavetranspose", 0.25f, FIELD(octaveTranspose), 0},
        {"octavetranspose", 0.6f, FIELD(octaveTranspose), 0},
        {"octavetranspose", 0.75f, FIELD(octaveTranspose), 12},
        {"dcopwmvalue", 0.2f, FIELD(dcoPwmValue), 0.16},
        {"dcopwmvalue", 0.25f, FIELD(dcoPwmValue), 0.25},
        {"suboscmode", 0.5f, FIELD(subOscMode), 1},
        {"suboscmode", 1.0f, FIELD(subOscMode), 2},
        {"dcorange", 0.0f, FIELD(dcoRange), -24},
        {"dcorange", 0.3f, FIELD(dcoRange), -12},
        {"dcorange", 0.5f, FIELD(dcoRange), 0},
        {"dcorange", 1.0f, FIELD(dcoRange), 12},
        {"dcolfovalue", 0.1f, FIELD(dcoLfoValue), 0.2405, 1e-3},
        {"dcolfovalue", 0.2f, FIELD(dcoLfoValue), 1.4388, 1e-3},
        {"dcolfovalue", 0.5f, FIELD(dcoLfoValue), 24.0 * (std::sqrt(2.0) - 1.0), 1e-4},
        {"dcolfovalue", 1.0f, FIELD(dcoLfoValue), 24.0},
        {"dcopwmmode", 0.5f, FIELD(dcoPwmMode), 1},
        {"adsrmode", 0.0f, FIELD(adsrMode), 0},
        {"adsrmode", 1.0f, FIELD(adsrMode), 2},
        {"pitchwheel", 0.5f, FIELD(pitchWheel), 0.0},
        {"pitchwheel", 0.0f, FIELD(pitchWheel), -1.0},
        {"modulationwheel", 0.8f, FIELD(modulationWheel), 0.8},
        {"arpseqshuffle", 0.4f, FIELD(arpSeqShuffle), 0.4},
        {"fmintensity", 0.4f, FIELD(fmIntensity), 0.4},
        {"filterkeyboardvalue", 0.4f, FIELD(filterKeyboard), 0.4},
        {"controlbenderfilter", 0.1f, FIELD(benderFilter), 0.1},
        {"controlbenderdco", 0.2f, FIELD(benderDco), 0.2},
        {"controlbendermodulation", 0.3f, FIELD(benderModulation), 0.3},
        {"masterfinetune", 0.4f, FIELD(masterFineTune), 0.4},
        {"controlvelocityvolume", 0.5f, FIELD(velocityVolume), 0.5},
        {"controlvelocityenvelope", 0.6f, FIELD(velocityEnvelope), 0.6},
        {"portamentointensity", 0.7f, FIELD(portamentoIntensity), 0.7},
        {"pulsevolume", 0.1f, FIELD(pulseVolume), 0.1},
        {"sawvolume", 0.2f, FIELD(sawVolume), 0.2},
        {"suboscvolume", 0.3f, FIELD(subOscVolume), 0.3},
        {"noisevolume", 0.4f, FIELD(noiseVolume), 0.4},
        {"distortionamount", 0.5f, FIELD(distortionAmount), 0.5},
        {"lforate", 0.3f, FIELD(lfoRate), 0.3},
        {"mainsyncmode", 2.0f, FIELD(mainSyncMode), 2},
        {"mainsyncmode", 1.4f, FIELD(mainSyncMode), 1},
        {"arpseqlength", 0.0f,
         [](SynthEngine& e)
         { return (double)e.voiceController->autoController->getStepController().getNumberOfSteps(); },
         1},
        {"arpseqlength", 1.0f / 6.0f,
         [](SynthEngine& e)
         { return (double)e.voiceController->autoController->getStepController().getNumberOfSteps(); },
         16},
        {"arpseqlength", 1.0f,
         [](SynthEngine& e)
         { return (double)e.voiceController->autoController->getStepController().getNumberOfSteps(); },
         96},
        {"polymode", 0.3f,
         [](SynthEngine& e) { return (double)e.voiceController->manualController->activeVoiceCount.load(); },
         6},
        {"polymode", 0.0f,
         [](SynthEngine& e) { return (double)e.voiceController->manualController->activeVoiceCount.load(); },
         1},
    };
}

// Switches and the value at which each turns on: the ">=" group is on at exactly 0.5, all others
// only above it.
struct SwitchCase
{
    const char* id;
    // True for the switches that are already on at exactly 0.5; the rest need a value above it.
    bool onAtHalf;
    // Reads the switch; most read a helper flag, while lfoinverted reads the sign of the LFO
    // handler's invertSign.
    std::function<bool(SynthEngine&)> field;
};

// Like FIELD, but casts the member to bool for the switch checks.
#define FLAG(name) [](SynthEngine& e) { return (bool)e.paramHelper->name; }

std::vector<SwitchCase> switchCases()
{
    return {
        {"mtsEnabled", true, FLAG(mtsActive)},
        {"filterenvelopevaluefullrange", true, FLAG(filterEnvelopeFullRange)},
        {"engineoff", true, FLAG(engineOff)},
        {"mpeEnabled", true, FLAG(mpeEnabled)},
        {"filter12db", true, FLAG(filter12dB)},
        {"arpenabled", false, FLAG(arpEnabled)},
        {"seqenabled", false, FLAG(seqEnabled)},
        {"arpseqsyncenabled", false, FLAG(arpSeqSyncEnabled)},
        {"lfotrigger", false, FLAG(lfoTrigger)},
        {"lfosync", false, FLAG(lfoSync)},
        {"arpseqhold", false, FLAG(arpSeqHold)},
        {"arpseqlock", false, FLAG(arpSeqLock)},
        {"filtervolumecorrection", false, FLAG(filterVolumeCorrection)},
        {"polymode", false, FLAG(polyMode)},
        {"seqrecord", false, FLAG(seqRecord)},
        {"seqpauserecord", false, FLAG(seqPauseRecord)},
        {"whitenoiseenabled", false, FLAG(whiteNoiseEnabled)},
        {"vcamode", false, FLAG(vcaMode)},
        {"portamentolinear", false, FLAG(portamentoLinear)},
        {"adsrdecklick", false, FLAG(adsrDeclick)},
        {"noisefloor", false, FLAG(noiseFloor)},
        {"midilearn", false, FLAG(midiLearn)},
        {"midilock", false, FLAG(midiLock)},
        {"fmpulse", false, FLAG(fmPulse)},
        {"fmsaw", false, FLAG(fmSaw)},
        {"fmsubosc", false, FLAG(fmSubOsc)},
        {"fmnoise", false, FLAG(fmNoise)},
        {"dcolfovaluesnap", false, FLAG(dcoLfoValueSnap)},
        {"lfoinverted", false, [](SynthEngine& e) { return e.lfoHandler->invertSign.load() < 0.0f; }},
    };
}
} // namespace

// Every case is checked even after a failure, and the message names the id and the value sent.
TEST_F(EngineTest, EveryMappedValueLandsInTheParameterBlock)
{
    for (const auto& c : mappingCases())
    {
        engine.parameterChanged(c.id, c.value);
        EXPECT_NEAR(c.field(engine), c.expected, c.tolerance) << c.id << " = " << c.value;
    }
}

// The same polymode id also appears in the mapping table, where it sets the voice count. Here only
// its flag is read, and that flag turns on only above 0.5.
TEST_F(EngineTest, SwitchesTurnOnAtTheirThreshold)
{
    for (const auto& c : switchCases())
    {
        // Each case starts just below the threshold, so every switch must read off there.
        engine.parameterChanged(c.id, 0.4999f);
        EXPECT_FALSE(c.field(engine)) << c.id << " at 0.4999";
        engine.parameterChanged(c.id, 0.5f);
        EXPECT_EQ(c.field(engine), c.onAtHalf) << c.id << " at exactly 0.5";
        engine.parameterChanged(c.id, 0.5001f);
        EXPECT_TRUE(c.field(engine)) << c.id << " at 0.5001";
        // Returns the switch to 0 so that no switch is left on for the cases that follow.
        engine.parameterChanged(c.id, 0.0f);
    }
}

TEST_F(EngineTest, DependentValuesFollowTheirCompanionParameter)
{
    set(paramFilterEnvelopeValue, 1.0f);
    // With full range off, an envelope value of 1 maps to 0.63.
    EXPECT_NEAR(helper().filterEnvelopeValue, 0.63f, 1e-6);
    set(paramFilterEnvelopeValueFullRange, 1.0f);
    // Turning full range on must rescale the value already set, without a new envelope value.
    EXPECT_NEAR(helper().filterEnvelopeValue, 1.0f, 1e-6)
        << "full range recomputes from the current envelope value";

    set(paramDcoLfoValue, 0.2f);
    EXPECT_NEAR(helper().dcoLfoValue, 1.4388f, 1e-3);
    set(paramDcoLfoValueSnap, 1.0f);
    // 1.4388 semitones snaps to 1.0.
    EXPECT_FLOAT_EQ(helper().dcoLfoValue, 1.0f) << "snap rounds to whole semitones";

    set(paramPolymode, 0.3f);
    EXPECT_EQ(manual().activeVoiceCount.load(), 6);
    // 0.3 maps to six voices, but the polyMode flag turns on only above 0.5, so it reads false.
    EXPECT_FALSE(helper().polyMode) << "six voices, yet an enabled arpeggiator still takes the notes";
    set(paramArpEnabled, 1.0f);
    EXPECT_FALSE(notes().manualSidePlays());
}

TEST_F(EngineTest, RateParametersPublishTheirTexts)
{
    set(paramArpSeqSyncEnabled, 1.0f);
    set(paramArpSeqTempo, 0.3f);
    // With sync on, a tempo of 0.3 shows as the note value "1/16".
    EXPECT_EQ(params.arpSeqRateText.getText(), "1/16");
    // The helper keeps the raw tempo whether or not sync is on.
    EXPECT_FLOAT_EQ(helper().arpSeqTempo, 0.3f);
    set(paramArpSeqSyncEnabled, 0.0f);
    // Free-running text with two decimals: 1 + 24·(20^0.3 − 1)/19 ≈ 1 + 24·1.456/19 ≈ 2.84, so
    // "2.84".
    EXPECT_EQ(params.arpSeqRateText.getText(),
              juce::String(1.0 + 24.0 * (std::pow(20.0, 0.3) - 1.0) / 19.0, 2));

    set(paramLfoRate, 0.25f);
    // The LFO text comes from the handler's own formatter and must not be empty.
    EXPECT_EQ(params.lfoRateText.getText(), engine.lfoHandler->getRateText());
    EXPECT_FALSE(params.lfoRateText.getText().isEmpty());
}

TEST_F(EngineTest, EveryChangeBecomesTheLearnTarget)
{
    set(paramFilterCutoff, 0.3f);
    // Both the index and the id follow the change.
    EXPECT_EQ(engine.getLastChangedParameterIndex(), params.getParameterIndex(paramFilterCutoff));
    EXPECT_EQ(engine.getLastChangedParameterId(), paramFilterCutoff);

    // Changes to a parameter the engine does not handle still count as the last change.
    engine.parameterChanged(paramArpSeqSyncMode, 1.0f); // a parameter the engine ignores
    EXPECT_EQ(engine.getLastChangedParameterId(), paramArpSeqSyncMode);

    engine.parameterChanged("nosuchparameter", 1.0f);
    // An unknown id leaves no target at all: index -1 and an empty id.
    EXPECT_EQ(engine.getLastChangedParameterIndex(), -1);
    EXPECT_EQ(engine.getLastChangedParameterId(), "");
}

// "resetseq", "panic" and "midilearndelete" act on every change of their value, also on the way
// back to 0; "presetup" and "presetdown" only at exactly 1.
TEST_F(EngineTest, ActionParametersActOnEveryChange)
{
    auto& steps = engine.voiceController->autoController->getStepController();
    // Running both 1 and 0 shows that the action fires on the way back to 0 as well.
    for (float value : {1.0f, 0.0f})
    {
        // Sets step 3 away from its reset values (velocity 0.5, no pause), so the reset can be
        // seen.
        steps.getStep(3).velocity = 0.9f;
        steps.getStep(3).pause = true;
        set(paramResetSeq, value);
        EXPECT_FLOAT_EQ(steps.getStep(3).velocity.load(), 0.5f) << "resetseq -> " << value;
        EXPECT_FALSE(steps.getStep(3).pause.load());

        // Sets entry 20 to a nonzero value so that deleting it to 0 can be seen.
        params.midiLearnMap.set(20, 26);
        set(paramMidiLearnDelete, value);
        EXPECT_EQ(params.midiLearnMap.get(20), 0) << "midilearndelete -> " << value;

        // Cleared first so that only the panic can set it again.
        manual().resetVoices = false;
        set(paramPanic, value);
        EXPECT_TRUE(manual().resetVoices.load()) << "panic -> " << value;
    }

    // Below exactly 1, a preset parameter asks for no step.
    engine.parameterChanged(paramPresetUp, 0.9f);
    EXPECT_FALSE(engine.presetStepRequested.load());
    engine.parameterChanged(paramPresetDown, 1.0f);
    EXPECT_TRUE(engine.presetStepRequested.load());
    EXPECT_EQ(engine.presetStepDirection.load(), -1);
    // A second request before the timer runs overwrites the pending direction instead of queueing
    // a second step.
    engine.parameterChanged(paramPresetUp, 1.0f);
    EXPECT_EQ(engine.presetStepDirection.load(), 1) << "the last direction within 20 ms wins";
    // Drops the pending request so that it is not carried out later.
    engine.presetStepRequested = false;
}

TEST_F(EngineTest, PresetStepWaitsWhileMidiLearnIsOn)
{
    set(paramMidiLearn, 1.0f);
    engine.parameterChanged(paramPresetUp, 1.0f);
    // With learn on, the timer takes no step and leaves the request pending.
    engine.timerCallback();
    EXPECT_TRUE(selector.steps.empty());
    EXPECT_TRUE(engine.presetStepRequested.load()) << "it retries every 20 ms";

    set(paramMidiLearn, 0.0f);
    // Once learn is off, the next timer call carries out the pending step in its direction, +1.
    engine.timerCallback();
    EXPECT_EQ(selector.steps, std::vector<int>{1});
    // The request was consumed, so another timer call adds no step.
    engine.timerCallback();
    EXPECT_EQ(selector.steps.size(), 1u) << "one request, one step";
}
