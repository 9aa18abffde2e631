/*
 * Checks the Params registry against a table of all 77 parameters. The table gives each
 * parameter's id, name, range, default, flags, tree and value texts. Params is built on an
 * AudioProcessorDummy that stands in for the plug-in's processor and receives the host parameters.
 * The two noHost parameters go to a separate processor held by Params. Further tests cover
 * rejection of non-numeric values, the rate texts, program strings read while another thread
 * writes them, MidiLearnMap, and the shared constants and note names. Each test gets a fresh
 * fixture, so no state carries over between tests.
 */
#include <gtest/gtest.h>

#include "processor/api/AudioProcessorDummy.h"
#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"

#include <atomic>
#include <limits>
#include <memory>
#include <set>
#include <thread>

namespace
{
// Built at load time from the shared constants, as a static table elsewhere in the plug-in would be.
const juce::String builtAtLoadTime = paramFilterCutoff + "/" + midiNoteMap[60];

// host rows sit in the host processor's parameter list and hostTree; noHost rows sit in noHostTree
// and Params' own dummy processor.
enum class Tree
{
    host,
    noHost
};

// One expected parameter, written in plain (unnormalised) values.
struct ParameterRow
{
    // Creation index; for host rows it is also the position in the host list, and for noHost rows
    // it is offset by Params::numHostParameters.
    int index;
    // Compared by value with id, so a changed constant string fails the test.
    const juce::String* constant;
    const char* id;
    const char* name;
    // Range end; every range starts at 0, so the normalised value is the plain value divided by
    // max.
    float max;
    // Plain value, for example 1/6 for arpseqlength, whose max is 1.
    float defaultValue;
    bool meta;
    bool automatable;
    Tree tree;
    // Texts at plain 0, at the default and at max. The rate rows expect "" because their text
    // comes from RateText, not from the value.
    const char* textAtZero;
    const char* textAtDefault;
    const char* textAtMax;
};

// Every parameter, in creation order, as the rest of the plug-in and stored presets expect it.
const ParameterRow parameterRows[] = {
    {0, &paramModulation, "modulation", "modulation", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00",
     "10.00"},
    {1, &paramVolume, "volume", "Volume", 1.0f, 0.5f, false, true, Tree::host, "0.00", "5.00", "10.00"},
    {2, &paramMasterFineTune, "masterfinetune", "Master Fine Tune", 1.0f, 0.5f, false, true, Tree::host,
     "-1.00", "0.00", "1.00"},
    {3, &paramOctaveTranspose, "octavetranspose", "Octave Transpose", 1.0f, 0.6f, false, true, Tree::host,
     "Low", "Normal", "High"},
    {4, &paramPortamentoMode, "portamentomode", "Portamento Mode", 1.0f, 0.6f, false, true, Tree::host,
     "Auto", "Off", "On"},
    {5, &paramPortamentoIntensity, "portamentointensity", "Portamento Intensity", 1.0f, 0.0f, false, true,
     Tree::host, "0.00", "0.00", "10.00"},
    {6, &paramMidiLearn, "midilearn", "Midi Learn", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00",
     "1.00"},
    {7, &paramMidiLearnDelete, "midilearndelete", "Midi Learn Delete", 1.0f, 0.0f, false, true, Tree::host,
     "0.00", "0.00", "1.00"},
    {8, &paramPolymode, "polymode", "Polymode", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00", "1.00"},
    {9, &paramPanic, "panic", "Panic", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00", "1.00"},
    {10, &paramLfoRate, "lforate", "Lfo Rate", 1.0f, 0.5f, false, true, Tree::host, "", "", ""},
    {11, &paramLfoWaveform, "lfowaveform", "Lfo Waveform", 1.0f, 0.0f, false, true, Tree::host, "Triangle",
     "Triangle", "Noise"},
    {12, &paramLfoTrigger, "lfotrigger", "Lfo Trigger", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00",
     "1.00"},
    {13, &paramLfoSync, "lfosync", "Lfo Sync", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00", "1.00"},
    {14, &paramLfoInverted, "lfoinverted", "Lfo Inverted", 1.0f, 0.0f, false, true, Tree::host, "0.00",
     "0.00", "1.00"},
    {15, &paramDcoLfoValue, "dcolfovalue", "Dco Lfo", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00",
     "10.00"},
    {16, &paramDcoPwmValue, "dcopwmvalue", "Dco PWM", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00",
     "10.00"},
    {17, &paramDcoPwmMode, "dcopwmmode", "Dco PWM Mode", 1.0f, 0.0f, false, true, Tree::host, "Envelope",
     "Envelope", "LFO"},
    {18, &paramDcoRange, "dcorange", "Dco Range", 1.0f, 0.3f, false, true, Tree::host, "16'", "8'", "2'"},
    {19, &paramDcoLfoValueSnap, "dcolfovaluesnap", "Dco Lfo Value Snap", 1.0f, 0.0f, false, true, Tree::host,
     "0.00", "0.00", "1.00"},
    {20, &paramPulseVolume, "pulsevolume", "Pulse Volume", 1.0f, 0.0f, false, true, Tree::host, "0.00",
     "0.00", "10.00"},
    {21, &paramSawVolume, "sawvolume", "Saw Volume", 1.0f, 1.0f, false, true, Tree::host, "0.00", "10.00",
     "10.00"},
    {22, &paramSubOscVolume, "suboscvolume", "Sub Osc Volume", 1.0f, 1.0f, false, true, Tree::host, "0.00",
     "10.00", "10.00"},
    {23, &paramSubOscMode, "suboscmode", "Sub Osc Mode", 1.0f, 0.0f, false, true, Tree::host, "-2 Oct/50%PW",
     "-2 Oct/50%PW", "-1 Octave"},
    {24, &paramNoiseVolume, "noisevolume", "Noise Volume", 1.0f, 0.0f, false, true, Tree::host, "0.00",
     "0.00", "10.00"},
    {25, &paramWhiteNoiseEnabled, "whitenoiseenabled", "White Noise Enabled", 1.0f, 0.0f, false, true,
     Tree::host, "0.00", "0.00", "1.00"},
    {26, &paramFilterCutoff, "filtercutoff", "Filter Cutoff", 1.0f, 1.0f, false, true, Tree::host, "0.00",
     "10.00", "10.00"},
    {27, &paramFilterResonance, "filterresonance", "Filter Resonance", 1.0f, 0.0f, false, true, Tree::host,
     "0.00", "0.00", "10.00"},
    {28, &paramFilterEnvelopeValue, "filterenvelopevalue", "Filter Envelope", 1.0f, 0.0f, false, true,
     Tree::host, "0.00", "0.00", "10.00"},
    {29, &paramFilterModulationValue, "filtermodulationvalue", "Filter Modulation", 1.0f, 0.0f, false, true,
     Tree::host, "0.00", "0.00", "10.00"},
    {30, &paramFilterKeyboardValue, "filterkeyboardvalue", "Filter Keyboard", 1.0f, 1.0f, false, true,
     Tree::host, "0.00", "10.00", "10.00"},
    {31, &paramFilterEnvelopeValueFullRange, "filterenvelopevaluefullrange", "Filter Evnelope Full Range",
     1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00", "1.00"},
    {32, &paramFilterVolumeCorrection, "filtervolumecorrection", "Filter Volume Correction", 1.0f, 0.0f,
     false, true, Tree::host, "0.00", "0.00", "1.00"},
    {33, &paramVcaMode, "vcamode", "Vca Mode", 1.0f, 0.0f, false, true, Tree::host, "Gate", "Gate",
     "Envelope"},
    {34, &paramAdsrMode, "adsrmode", "Adsr Mode", 1.0f, 1.0f, false, true, Tree::host, "LFO",
     "Gate + Trigger", "Gate + Trigger"},
    {35, &paramAdsrAttack, "adsrattack", "Adsr Attack", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00",
     "10.00"},
    {36, &paramAdsrDecay, "adsrdecay", "Adsr Decay", 1.0f, 0.5f, false, true, Tree::host, "0.00", "5.00",
     "10.00"},
    {37, &paramAdsrSustain, "adsrsustain", "Adsr Sustain", 1.0f, 0.0f, false, true, Tree::host, "0.00",
     "0.00", "10.00"},
    {38, &paramAdsrRelease, "adsrrelease", "Adsr Release", 1.0f, 0.0f, false, true, Tree::host, "0.00",
     "0.00", "10.00"},
    {39, &paramControlBenderFilter, "controlbenderfilter", "Bender Filter", 1.0f, 0.0f, false, true,
     Tree::host, "0.00", "0.00", "10.00"},
    {40, &paramControlBenderDco, "controlbenderdco", "Bender Dco", 1.0f, 0.0f, false, true, Tree::host,
     "0.00", "0.00", "12.00"},
    {41, &paramControlBenderModulation, "controlbendermodulation", "Bender Modulation", 1.0f, 0.0f, false,
     true, Tree::host, "0.00", "0.00", "10.00"},
    {42, &paramControlVelocityVolume, "controlvelocityvolume", "Velocity Volume", 1.0f, 0.0f, false, true,
     Tree::host, "0.00", "0.00", "10.00"},
    {43, &paramControlVelocityEnvelope, "controlvelocityenvelope", "Velocity Envelope", 1.0f, 0.0f, false,
     true, Tree::host, "0.00", "0.00", "10.00"},
    {44, &paramArpSeqLock, "arpseqlock", "Arp / Seq Lock", 1.0f, 0.0f, false, true, Tree::host, "0.00",
     "0.00", "1.00"},
    {45, &paramArpSeqHold, "arpseqhold", "Arp / Seq Hold", 1.0f, 0.0f, false, true, Tree::host, "0.00",
     "0.00", "1.00"},
    {46, &paramArpSeqSyncEnabled, "arpseqsyncenabled", "Arp / Seq Sync Enabled", 1.0f, 1.0f, false, true,
     Tree::host, "0.00", "1.00", "1.00"},
    {47, &paramArpSeqTempo, "arpseqtempo", "Arp / Seq Tempo", 1.0f, 0.3f, false, true, Tree::host, "", "",
     ""},
    {48, &paramArpSeqLength, "arpseqlength", "Arp / Seq Length", 1.0f, 1.0f / 6.0f, false, true, Tree::host,
     "1", "16", "96"},
    {49, &paramArpEnabled, "arpenabled", "Arp Enabled", 1.0f, 0.0f, true, true, Tree::host, "0.00", "0.00",
     "1.00"},
    {50, &paramArpMode, "arpmode", "Arp Mode", 6.0f, 0.0f, false, true, Tree::host, "0.00", "0.00", "6.00"},
    {51, &paramArpSeqSyncMode, "arpseqsyncmode", "Unused!", 3.0f, 0.0f, false, true, Tree::host, "0.00",
     "0.00", "3.00"},
    {52, &paramSeqEnabled, "seqenabled", "Seq Enabled", 1.0f, 0.0f, true, true, Tree::host, "0.00", "0.00",
     "1.00"},
    {53, &paramSeqRecord, "seqrecord", "Seq Record", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00",
     "1.00"},
    {54, &paramPortamentoLinear, "portamentolinear", "Portamento Linear", 1.0f, 0.0f, false, true, Tree::host,
     "0.00", "0.00", "1.00"},
    {55, &paramResetSeq, "resetseq", "Seq Reset", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00",
     "1.00"},
    {56, &paramMainSyncMode, "mainsyncmode", "Main Sync Mode", 3.0f, 0.0f, false, true, Tree::host, "0.00",
     "0.00", "3.00"},
    {57, &paramAdsrDeclick, "adsrdecklick", "Adsr De-Click", 1.0f, 0.0f, false, true, Tree::host, "0.00",
     "0.00", "1.00"},
    {58, &paramLoadSequencerPreset, "loadsequencerpreset", "Load Sequencer Preset", 1.0f, 0.0f, false, true,
     Tree::host, "0.00", "0.00", "1.00"},
    {59, &paramArpSeqShuffle, "arpseqshuffle", "Arp / Seq Suffle", 1.0f, 0.0f, false, true, Tree::host,
     "0.00", "0.00", "1.00"},
    {60, &paramNoiseFloor, "noisefloor", "Noise Floor", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00",
     "1.00"},
    {61, &paramFmPulse, "fmpulse", "Fm Pulse", 1.0f, 0.0f, true, true, Tree::host, "0.00", "0.00", "1.00"},
    {62, &paramFmSaw, "fmsaw", "Fm Saw", 1.0f, 0.0f, true, true, Tree::host, "0.00", "0.00", "1.00"},
    {63, &paramFmSubOsc, "fmsubosc", "Fm Sub Osc", 1.0f, 0.0f, true, true, Tree::host, "0.00", "0.00",
     "1.00"},
    {64, &paramFmNoise, "fmnoise", "Fm Noise", 1.0f, 0.0f, true, true, Tree::host, "0.00", "0.00", "1.00"},
    {65, &paramFmIntensity, "fmintensity", "Fm Intensity", 1.0f, 0.0f, false, true, Tree::host, "0.00",
     "0.00", "1.00"},
    {66, &paramSeqPauseRecord, "seqpauserecord", "Seq Pause Record", 1.0f, 0.0f, false, true, Tree::host,
     "0.00", "0.00", "1.00"},
    {67, &paramEngineOff, "engineoff", "sound engine off", 1.0f, 0.0f, false, true, Tree::host, "0.00",
     "0.00", "1.00"},
    {68, &paramPresetUp, "presetup", "next preset", 1.0f, 0.0f, true, false, Tree::host, "0.00", "0.00",
     "1.00"},
    {69, &paramPresetDown, "presetdown", "previous preset", 1.0f, 0.0f, true, false, Tree::host, "0.00",
     "0.00", "1.00"},
    {70, &paramMidiLock, "midilock", "midi lock", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00",
     "1.00"},
    {71, &paramMpeEnabled, "mpeEnabled", "MPE enabled", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00",
     "1.00"},
    {72, &paramMtsEnabled, "mtsEnabled", "MTS Microtuning Active", 1.0f, 0.0f, false, true, Tree::host,
     "0.00", "0.00", "1.00"},
    {73, &paramDistortionAmount, "distortionamount", "Distortion", 1.0f, 0.0f, false, true, Tree::host,
     "0.00", "0.00", "1.00"},
    {74, &paramFilter12dB, "filter12db", "12 db Filter", 1.0f, 0.0f, false, true, Tree::host, "0.00", "0.00",
     "1.00"},
    {75, &paramPitchWheel, "pitchwheel", "pitch wheel", 1.0f, 0.5f, true, false, Tree::noHost, "-1.00",
     "0.00", "1.00"},
    {76, &paramModulationWheel, "modulationwheel", "modulation wheel", 1.0f, 0.0f, true, false, Tree::noHost,
     "0.00", "0.00", "1.00"},
};

// The registry lives on a plain processor standing in for the plug-in's, which keeps the host
// parameters just like the real one.
struct ParamsFixture : ::testing::Test
{
    // Declared before params, so the registry is destroyed first when the fixture ends.
    AudioProcessorDummy host;
    // Held by pointer so a test can destroy the registry while the host processor lives on.
    std::unique_ptr<Params> params = std::make_unique<Params>(host);

    // Takes a plain value and converts it to 0..1 before asking for text; for example arpmode 3.0
    // becomes 0.5.
    juce::String textAt(const juce::String& id, float plainValue)
    {
        auto* parameter = params->getParameter(id);
        return parameter->getText(parameter->convertTo0to1(plainValue), 1024);
    }
};

TEST_F(ParamsFixture, EveryParameterMatchesItsRow)
{
    ASSERT_EQ(std::size(parameterRows), (size_t)Params::numParameters);
    EXPECT_EQ(params->parameterCount, 77);

    const auto& hostParameters = host.getParameters();
    const auto& noHostParameters = params->audioProcessorDummy->getParameters();
    // 75 host plus 2 noHost make up the 77 counted above.
    ASSERT_EQ(hostParameters.size(), 75);
    ASSERT_EQ(noHostParameters.size(), 2);

    for (const auto& row : parameterRows)
    {
        SCOPED_TRACE(juce::String(row.index) + " " + row.id);

        EXPECT_EQ(*row.constant, row.id);
        auto* parameter = params->getParameter(row.id);
        ASSERT_NE(parameter, nullptr);
        // The id lookup and the index lookup must return the same object.
        EXPECT_EQ(parameter, params->getParameterByIndex(row.index));
        EXPECT_EQ(params->getParameterIndex(row.id), row.index);
        EXPECT_EQ(parameter->paramID, row.id);
        EXPECT_EQ(parameter->getVersionHint(), 1);
        EXPECT_EQ(parameter->getName(1024), row.name);
        EXPECT_EQ(parameter->getLabel(), "");
        EXPECT_EQ(parameter->isMetaParameter(), row.meta);
        EXPECT_EQ(parameter->isAutomatable(), row.automatable);
        EXPECT_FALSE(parameter->isDiscrete());
        EXPECT_FALSE(parameter->isBoolean());
        EXPECT_FALSE(parameter->isOrientationInverted());
        EXPECT_EQ(parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(parameter), nullptr);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ(range.start, 0.0f);
        EXPECT_EQ(range.end, row.max);
        EXPECT_EQ(range.interval, 0.0f);
        EXPECT_EQ(range.skew, 1.0f);

        // Compared exactly, not with a tolerance; the stored default must survive the conversion
        // to 0..1 and back.
        EXPECT_EQ(parameter->convertFrom0to1(parameter->getDefaultValue()), row.defaultValue);
        // getValue reports the normalised value, so arpmode's default of 0 out of 6 gives 0.
        EXPECT_FLOAT_EQ(params->getValue(row.id), row.defaultValue / row.max);

        EXPECT_EQ(textAt(row.id, 0.0f), juce::String(row.textAtZero));
        EXPECT_EQ(textAt(row.id, row.defaultValue), juce::String(row.textAtDefault));
        EXPECT_EQ(textAt(row.id, row.max), juce::String(row.textAtMax));

        if (row.tree == Tree::host)
        {
            EXPECT_EQ(params->hostTree->getParameter(row.id), parameter);
            EXPECT_EQ(params->noHostTree->getParameter(row.id), nullptr);
            // This holds only because both noHost rows (75 and 76) come after every host row.
            EXPECT_EQ(hostParameters[row.index], parameter)
                << "host list position must be the creation index";
        }
        else
        {
            EXPECT_EQ(params->noHostTree->getParameter(row.id), parameter);
            EXPECT_EQ(params->hostTree->getParameter(row.id), nullptr);
            EXPECT_FALSE(hostParameters.contains(parameter));
            // pitchwheel, index 75, sits at position 0 and modulationwheel at 1.
            EXPECT_EQ(noHostParameters[row.index - Params::numHostParameters], parameter);
        }
    }
}

TEST_F(ParamsFixture, TreesAndInitialProgramState)
{
    EXPECT_EQ(params->hostTree->state.getType().toString(), "ZARN-Quendel-7");
    EXPECT_EQ(params->noHostTree->state.getType().toString(), "ZARN-Quendel-7 No Host");
    // Only the host tree has an undo manager; the noHost tree is not undoable.
    EXPECT_EQ(params->hostTree->undoManager, &params->undoManager);
    EXPECT_EQ(params->noHostTree->undoManager, nullptr);
    EXPECT_EQ(&params->processor, &host);

    EXPECT_EQ(params->getProgramName(), "Startup");
    EXPECT_EQ(params->getProgramPath(), "");
    EXPECT_EQ(params->getProgramCategory(), "");
    EXPECT_TRUE(params->getPresetData().author.isEmpty());
    EXPECT_TRUE(params->getPresetData().tags.isEmpty());

    int learned = 0;
    // A fresh map has no learned controller.
    params->midiLearnMap.forEachEntry([&](int, int) { ++learned; });
    EXPECT_EQ(learned, 0);

    // The id map holds every parameter exactly once (its iteration order drives the engine's replay).
    std::set<juce::RangedAudioParameter*> seen;
    // Each key must equal its parameter's id, and 77 distinct pointers show that no parameter is
    // missing or repeated.
    for (juce::HashMap<juce::String, juce::RangedAudioParameter*>::Iterator it(params->parameterMap);
         it.next();)
    {
        EXPECT_EQ(it.getValue()->paramID, it.getKey());
        seen.insert(it.getValue());
    }
    EXPECT_EQ(seen.size(), 77u);
}

TEST_F(ParamsFixture, LookupsAreExactAndSafeForUnknownIds)
{
    // Lookups are case- and spelling-exact: "mpeEnabled" exists but "mpeenabled" does not, and the
    // id is "adsrdecklick", not "adsrdeclick".
    EXPECT_EQ(params->getParameter("mpeenabled"), nullptr);
    EXPECT_EQ(params->getParameter("adsrdeclick"), nullptr);
    EXPECT_EQ(params->getParameter(""), nullptr);
    EXPECT_NE(params->getParameter("mpeEnabled"), nullptr);
    EXPECT_EQ(params->getParameter("pitchwheel"), params->noHostTree->getParameter("pitchwheel"));
    // Indices outside 0..76 give nullptr; an unknown id gives index -1 and value 0.
    EXPECT_EQ(params->getParameterByIndex(-1), nullptr);
    EXPECT_EQ(params->getParameterByIndex(77), nullptr);
    EXPECT_EQ(params->getParameterIndex("nothing"), -1);
    EXPECT_EQ(params->getValue("nothing"), 0.0f);

    // Calls through the ITreeStateWrapper base must reach the same object as index 26.
    auto& interface = static_cast<ITreeStateWrapper&>(*params);
    EXPECT_EQ(interface.getParameter(paramFilterCutoff), params->getParameterByIndex(26));
}

TEST_F(ParamsFixture, ValuesAreNormalisedByTheMaximum)
{
    // arpmode runs 0..6, so plain 3 normalises to 0.5 and plain 6 to 1.0, and the text at 1.0
    // shows the plain "6.00".
    auto* arpMode = params->getParameter(paramArpMode);
    arpMode->setValueNotifyingHost(arpMode->convertTo0to1(3.0f));
    EXPECT_FLOAT_EQ(params->getValue(paramArpMode), 0.5f);
    arpMode->setValueNotifyingHost(arpMode->convertTo0to1(6.0f));
    EXPECT_FLOAT_EQ(params->getValue(paramArpMode), 1.0f);
    EXPECT_EQ(arpMode->getText(1.0f, 1024), "6.00");
}

// Hosts hand automation values straight to the parameter; one that is not a number must not
// become the parameter's value, which the engine, the host and the saved state all read.
TEST_F(ParamsFixture, ValuesThatAreNotNumbersAreIgnored)
{
    // NaN and both infinities are tried on every parameter.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (const auto& row : parameterRows)
    {
        SCOPED_TRACE(row.id);
        // Each id is held by only one tree; the host tree returns null for the two noHost ids.
        auto* raw = params->hostTree->getRawParameterValue(row.id);
        if (raw == nullptr)
            raw = params->noHostTree->getRawParameterValue(row.id);
        ASSERT_NE(raw, nullptr);
        auto* parameter = params->getParameter(row.id);
        ASSERT_NE(parameter, nullptr);
        // A known value, so a rejected write can be seen to leave it unchanged.
        parameter->setValueNotifyingHost(0.25f);
        for (const auto value : bad)
        {
            parameter->setValueNotifyingHost(value);
            EXPECT_EQ(parameter->getValue(), 0.25f);
            // The raw tree value holds the plain value; for arpmode 0.25 corresponds to 1.5.
            EXPECT_EQ(raw->load(), parameter->convertFrom0to1(0.25f));
        }
        // An ordinary value is taken again.
        parameter->setValueNotifyingHost(0.5f);
        // A rejected value must not block later ordinary writes.
        EXPECT_EQ(parameter->getValue(), 0.5f);
    }
}

TEST_F(ParamsFixture, ValueTextsAtTheirEdges)
{
    // id refers to the shared constant rather than a copy of it.
    struct Case
    {
        const juce::String& id;
        float plain;
        const char* text;
    };
    // Worked texts: masterfinetune maps 0.3 to -0.40 (0.3 * 2 - 1); benderdco shows 0.5 * 12 =
    // 6.00; volume shows 0.123 * 10 = 1.23; pitchwheel gives 0.25 * 2 - 1 = -0.50. The list params
    // take the upper entry when a value falls between two entries, for example vcamode is Envelope
    // at 0.5 and Gate at 0.49.
    const Case cases[] = {
        {paramOctaveTranspose, 0.25f, "Normal"}, // list texts take the upper entry at a midpoint
        {paramOctaveTranspose, 0.75f, "High"},   {paramVcaMode, 0.5f, "Envelope"},
        {paramVcaMode, 0.49f, "Gate"},           {paramLfoWaveform, 0.5f, "Random"},
        {paramLfoWaveform, 0.9f, "Noise"},       {paramDcoRange, 0.5f, "4'"},
        {paramArpSeqLength, 0.01f, "1"}, // 96 * 0.01 is below one step
        {paramArpSeqLength, 0.5f, "48"},         {paramMasterFineTune, 0.3f, "-0.40"},
        {paramControlBenderDco, 0.5f, "6.00"},   {paramVolume, 0.123f, "1.23"},
        {paramPitchWheel, 0.25f, "-0.50"},       {paramMainSyncMode, 2.0f, "2.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textAt(c.id, c.plain), juce::String(c.text)) << c.id << " at " << c.plain;

    // Text back to value is the framework's decimal reading of the plain value.
    juce::AudioProcessorParameter* arpMode = params->getParameter(paramArpMode);
    // "3" is read as plain 3, which normalises to 3 / 6 = 0.5.
    EXPECT_FLOAT_EQ(arpMode->getValueForText("3"), 0.5f);
}

TEST_F(ParamsFixture, RateTextsFollowThePublishedRateForEveryValue)
{
    // Rate texts ignore the value: any value shows the last published division or number, and
    // numbers get two decimals.
    params->lfoRateText.setDivision("2/1T");
    params->arpSeqRateText.setNumber(13.0);
    for (float v : {0.0f, 0.37f, 1.0f})
    {
        EXPECT_EQ(textAt(paramLfoRate, v), "2/1T");
        EXPECT_EQ(textAt(paramArpSeqTempo, v), "13.00");
    }
    params->lfoRateText.setNumber(0.02);
    EXPECT_EQ(textAt(paramLfoRate, 0.5f), "0.02");
    params->arpSeqRateText.setDivision("1/16");
    EXPECT_EQ(textAt(paramArpSeqTempo, 0.5f), "1/16");
    // A null division publishes the empty text.
    params->arpSeqRateText.setDivision(nullptr);
    EXPECT_EQ(textAt(paramArpSeqTempo, 0.5f), "");
}

TEST_F(ParamsFixture, RateTextOutlivesTheRegistryInTheProcessorsParameters)
{
    // The processor owns the host parameters and releases them after the registry.
    params->lfoRateText.setDivision("1/4");
    // Index 10 is lforate in the host processor's list, taken before the registry is reset.
    auto* lfoRate = host.getParameters()[10];
    params.reset();
    // The test expects the text "1/4" published through the registry to remain readable after
    // params is gone.
    EXPECT_EQ(lfoRate->getText(0.5f, 1024), "1/4");
}

TEST_F(ParamsFixture, ProgramStringsAreReplacedWhole)
{
    params->setProgramName("Bass 1");
    params->setProgramPath("/tmp/presets/Bass 1.quendel");
    params->setProgramCategory("Bass");
    PresetData data;
    data.author = "someone";
    data.tags = juce::StringArray{"bass", "dark"};
    data.bankKey = "Factory";
    params->setPresetData(data);

    EXPECT_EQ(params->getProgramName(), "Bass 1");
    EXPECT_EQ(params->getProgramPath(), "/tmp/presets/Bass 1.quendel");
    EXPECT_EQ(params->getProgramCategory(), "Bass");
    EXPECT_EQ(params->getPresetData().author, "someone");
    EXPECT_EQ(params->getPresetData().tags.joinIntoString(" "), "bass dark");
    EXPECT_EQ(params->getPresetData().bankKey, "Factory");

    // A reader on another thread only ever sees whole names that were written.
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    std::thread reader(
        [&]
        {
            while (!done.load())
            {
                const auto name = params->getProgramName();
                // Any torn or half-written name would match neither the first name nor the "Lead "
                // prefix.
                if (name != "Bass 1" && !name.startsWith("Lead "))
                    ++badReads;
            }
        });
    for (int i = 0; i < 20000; ++i)
        params->setProgramName("Lead " + juce::String(i));
    done = true;
    reader.join();
    EXPECT_EQ(badReads.load(), 0);
}

TEST(RateText, ReaderSeesOnlyPublishedTextsWhileTheWriterChangesThem)
{
    // The writer stands for the audio thread re-timing the rates at a tempo change; the reader for
    // the host asking for the value text.
    static const char* const divisions[] = {"1/8", "1/16.", "1/16", "1/32T"};
    // A fresh RateText reads as "", which is why "" is in the allowed set.
    RateText text;
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    std::thread reader(
        [&]
        {
            // Every text the writer can publish, plus the initial empty one.
            const std::set<juce::String> allowed{"", "1/8", "1/16.", "1/16", "1/32T", "1.50", "25.00"};
            while (!done.load())
                if (allowed.count(text.getText()) == 0)
                    ++badReads;
        });
    for (int i = 0; i < 50000; ++i)
    {
        text.setDivision(divisions[i % 4]);
        // Each pass ends with a number; the last pass, i = 49999, is odd, so the final text is
        // "1.50".
        text.setNumber((i & 1) != 0 ? 1.5 : 25.0);
    }
    done = true;
    reader.join();
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_EQ(text.getText(), "1.50");
}

TEST(MidiLearnMap, LearnMovesTheParameterToItsNewController)
{
    MidiLearnMap map;
    // An unmapped controller looks up as -1.
    EXPECT_EQ(map.lookup(7), -1);

    map.learn(7, 26);
    map.learn(10, 27);
    EXPECT_EQ(map.lookup(7), 26);
    // A parameter lives on only one controller, so learning it again removes it from its old one.
    map.learn(74, 26); // learning the cutoff again forgets controller 7
    EXPECT_EQ(map.lookup(7), -1);
    EXPECT_EQ(map.lookup(74), 26);
    EXPECT_EQ(map.lookup(10), 27);
    // The mapping is one-to-one in both directions.
    map.learn(74, 27); // a controller holds one parameter; 27 leaves controller 10
    EXPECT_EQ(map.lookup(74), 27);
    EXPECT_EQ(map.lookup(10), -1);

    // Out-of-range controllers neither learn nor look up.
    map.learn(-1, 5);
    map.learn(256, 5);
    EXPECT_EQ(map.lookup(-1), -1);
    EXPECT_EQ(map.lookup(256), -1);
    EXPECT_EQ(map.get(256), 0);
}

TEST(MidiLearnMap, RestoreAddsEntriesAndIterationIsAscending)
{
    MidiLearnMap map;
    map.learn(200, 30);
    // set adds entries next to learned ones instead of replacing the map.
    map.set(3, 12);
    map.set(255, 40);
    map.set(300, 41); // ignored
    // A stored negative index is kept as is, but lookup treats it as unmapped.
    map.set(9, -4);   // kept as stored, but no target
    EXPECT_EQ(map.lookup(9), -1);
    EXPECT_EQ(map.get(9), -4);

    std::vector<std::pair<int, int>> entries;
    // Entries come out in ascending controller order, and controller 300 is absent because set
    // ignored it.
    map.forEachEntry([&](int controller, int index) { entries.emplace_back(controller, index); });
    const std::vector<std::pair<int, int>> expected{{3, 12}, {9, -4}, {200, 30}, {255, 40}};
    EXPECT_EQ(entries, expected);

    // Setting 0 unmaps controller 3, and clear then empties the rest.
    map.set(3, 0); // 0 is "no parameter": the controller is unmapped and not written
    map.clear();
    entries.clear();
    map.forEachEntry([&](int controller, int index) { entries.emplace_back(controller, index); });
    EXPECT_TRUE(entries.empty());
}

TEST(SharedConstants, NoteNamesKeysAndFileNames)
{
    struct NoteCase
    {
        int entry;
        const char* name;
    };
    // Entries step through octaves of 12 with entry 60 at C0, so entry 0 is C-5 and entry 203 is
    // B11. Sharps use '#', and the names contain no flats or spaces.
    const NoteCase notes[] = {{0, "C-5"},  {11, "B-5"}, {12, "C-4"},  {49, "C#-1"},  {59, "B-1"}, {60, "C0"},
                              {61, "C#0"}, {72, "C1"},  {180, "C10"}, {190, "A#10"}, {203, "B11"}};
    ASSERT_EQ(std::size(midiNoteMap), 204u);
    for (const auto& note : notes)
        EXPECT_EQ(midiNoteMap[note.entry], note.name) << "entry " << note.entry;
    for (const auto& name : midiNoteMap)
        EXPECT_FALSE(name.containsAnyOf(" b")) << name;

    // The offset counts from entry 60 and is clamped: -100 gives entry 0, and any offset from 127
    // up gives entry 187 (60 + 127).
    EXPECT_EQ(getNoteNameForOffset(0), "C0");
    EXPECT_EQ(getNoteNameForOffset(-60), "C-5");
    EXPECT_EQ(getNoteNameForOffset(-100), "C-5");
    EXPECT_EQ(getNoteNameForOffset(127), midiNoteMap[187]);
    EXPECT_EQ(getNoteNameForOffset(500), midiNoteMap[187]);

    struct TextCase
    {
        const juce::String& constant;
        const char* text;
    };
    // Each constant must match its text exactly, including case, since stored files and properties
    // use these strings.
    const TextCase texts[] = {
        {midiProgramChangeDisabledProperty, "midiprogramchangedisabled"},
        {midiOutputDisabledProperty, "midioutputdisabled"},
        {backgroundColourTypeProperty, "backgroundColourType"},
        {keyboardVisibleProperty, "keyboardvisible"},
        {tuningDirectoryProperty, "tuningDirectory"},
        {browserScaleProperty, "BrowserScale"},
        {AuthorXmlName, "author"},
        {SoundbankXmlName, "soundbank"},
        {TagsXmlName, "tags"},
        {DescriptionXmlName, "description"},
        {presetFileNameExtension, "quendel"},
        {defaultPresetName, "Default.quendel"},
        {paramAdsrDeclick, "adsrdecklick"},
    };
    for (const auto& t : texts)
        EXPECT_TRUE(t.constant == juce::String(t.text)) << t.text; // exact case

    // The string was built from the constants during static initialisation of this file, so they
    // must already be usable then; entry 60 is "C0".
    EXPECT_EQ(builtAtLoadTime, "filtercutoff/C0");
}
} // namespace
