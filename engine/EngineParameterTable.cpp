/*
 * Defines the table of parameter rows, each pairing a parameter id with an action that converts
 * the new value and writes it into the engine. Most actions store into the engine's parameter
 * block through block(); the arpeggiator and sequencer rows reach the auto voice controller and
 * its step controller through players() and steps(). Rows that change player or voice state post
 * requests (resets, voice count, hold, record rests) rather than acting at once, and often mark
 * the step controller changed. The preset rows only raise a flag with a direction, which the
 * engine's timer consumes later on the message thread.
 */
#include "engine/EngineParameterTable.h"

#include "engine/ArpSeqClock.h"
#include "engine/AutoVoiceController.h"
#include "engine/LfoHandler.h"
#include "engine/ManualVoiceController.h"
#include "engine/ParamHelper.h"
#include "engine/SequencerStepController.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "processor/api/IEngineParameters.h"
#include "processor/api/ZarnConstants.h"

#include <cmath>

ParamHelper& EngineParameterTable::block(SynthEngine& engine)
{
    // Requires the engine's paramHelper to be set; every row that calls block() relies on this.
    return *engine.paramHelper;
}

AutoVoiceController& EngineParameterTable::players(SynthEngine& engine)
{
    // Goes through the voice controller to its automatic side, so both voiceController and its
    // autoController must exist before any of these rows runs.
    return *engine.voiceController->autoController;
}

SequencerStepController& EngineParameterTable::steps(SynthEngine& engine)
{
    // Reached through players(), so it carries the same preconditions.
    return players(engine).getStepController();
}

void EngineParameterTable::requestPresetStep(SynthEngine& engine, float value, int direction)
{
    // An exact comparison, so only a full press of 1.0 counts; a release to 0 or any value in
    // between is ignored.
    if (value == 1.0f)
    {
        // The direction is written before the flag is released, so a reader that loads the flag
        // with acquire order also sees this direction.
        engine.presetStepDirection = direction;
        engine.presetStepRequested.store(true, std::memory_order_release);
    }
}

// The other parameters are read back by their constants, never by literal text, which would build
// a string on whichever thread changed the parameter.
//
// Switches read on above one half unless a row says otherwise; the arithmetic of each conversion
// (float or double, the order of its steps) is part of the sound.
const EngineParameterTable::Row EngineParameterTable::rows[] = {
    {"volume",
     [](SynthEngine& e, float v)
     { block(e).volume = (float)(7.2 * std::exp2((double)v * 4.321928094887363) - 7.2); }},
    {"mtsEnabled", [](SynthEngine& e, float v) { block(e).mtsActive = v >= 0.5f; }},
    {"filtercutoff", [](SynthEngine& e, float v) { block(e).filterCutoff = v; }},
    {"filterresonance", [](SynthEngine& e, float v) { block(e).filterResonance = exp2f(v) - 1.0f; }},
    {"filtermodulationvalue",
     [](SynthEngine& e, float v)
     {
         // Maps 0..1 onto 0..0.5: v = 0 gives 0.5 * (1 * 0.0526 - 0.0526) = 0, and v = 1 gives 0.5
         // * (20 * 0.0526 - 0.0526) = 0.5.
         block(e).filterModulation =
             (float)(0.5 * (exp2f(4.321928f * v) * 0.05263157894736842 - 0.05263157894736842));
     }},
    {"filterenvelopevalue",
     [](SynthEngine& e, float v)
     { e.updateFilterEnvelopeValue(v, e.params->getValue(paramFilterEnvelopeValueFullRange) >= 0.5f); }},
    {"filterenvelopevaluefullrange",
     [](SynthEngine& e, float v)
     { e.updateFilterEnvelopeValue(e.params->getValue(paramFilterEnvelopeValue), v >= 0.5f); }},
    {"adsrattack", [](SynthEngine& e, float v) { block(e).adsrAttack = 0.9f * v * v * v + 0.1f * v; }},
    {"adsrdecay", [](SynthEngine& e, float v) { block(e).adsrDecay = 0.9f * v * v * v + 0.1f * v; }},
    {"adsrsustain", [](SynthEngine& e, float v) { block(e).adsrSustain = v; }},
    {"adsrrelease", [](SynthEngine& e, float v) { block(e).adsrRelease = 0.9f * v * v + 0.1f * v * v * v; }},
    {"arpmode", [](SynthEngine& e, float v) { players(e).requestArpMode((int)std::floor(0.5f + v)); }},
    {"arpseqtempo", [](SynthEngine& e, float v) { e.setArpRate(v); }},
    {"arpseqsyncenabled",
     [](SynthEngine& e, float v)
     {
         // Stored before the tempo is re-applied, so the rate is recomputed after the sync state
         // has already changed.
         block(e).arpSeqSyncEnabled = v > 0.5f;
         // Re-applies the stored tempo value, not this switch's value.
         e.setArpRate(e.params->getValue(paramArpSeqTempo));
     }},
    {"arpenabled", [](SynthEngine& e, float v) { block(e).arpEnabled = v > 0.5f; }},
    {"seqenabled", [](SynthEngine& e, float v) { block(e).seqEnabled = v > 0.5f; }},
    {"arpseqlength",
     [](SynthEngine& e, float v) { steps(e).setNumberOfSteps(juce::jmax(1, (int)std::floor(96.0f * v))); }},
    // At any value, also when a preset load writes 0.
    {"resetseq", [](SynthEngine& e, float) { steps(e).resetSteps(); }},
    {"lforate",
     [](SynthEngine& e, float v)
     {
         block(e).lfoRate = v;
         // Each of the three LFO rows stores its field first and then recomputes, so the rate
         // always reflects all three current values.
         e.updateLfoRate();
     }},
    {"lfotrigger",
     [](SynthEngine& e, float v)
     {
         block(e).lfoTrigger = v > 0.5f;
         e.updateLfoRate();
     }},
    {"lfosync",
     [](SynthEngine& e, float v)
     {
         block(e).lfoSync = v > 0.5f;
         e.updateLfoRate();
     }},
    {"lfoinverted", [](SynthEngine& e, float v) { e.lfoHandler->setInverted(v > 0.5f); }},
    {"portamentomode", [](SynthEngine& e, float v) { block(e).portamentoMode = (int)std::floor(2.0f * v + 0.5f); }},
    {"arpseqshuffle", [](SynthEngine& e, float v) { block(e).arpSeqShuffle = v; }},
    // At any value; pressed (1), it ends the mono voice's note too.
    {"panic",
     [](SynthEngine& e, float v)
     {
         // Only requests the resets; a value of 0.5 or more counts as pressed and also ends the
         // mono voice's note.
         e.voiceController->requestResets(v >= 0.5f);
         // Marks the steps changed so the sequencer state is picked up again after the panic.
         steps(e).changed = true;
     }},
    {"octavetranspose",
     [](SynthEngine& e, float v)
     {
         // Truncated in double; anything outside the three positions keeps the last transposition.
         const auto i = (int)(2.0 * (double)v + 0.5);
         // With v = 0 the index is 0 (down an octave), with v = 0.5 it is 1 (no transposition),
         // and with v = 1 it is 2.5 truncated to 2 (up an octave).
         if (i == 2)
             block(e).octaveTranspose = 12.0f;
         else if (i == 1)
             block(e).octaveTranspose = 0.0f;
         else if (i == 0)
             block(e).octaveTranspose = -12.0f;
     }},
    {"arpseqhold",
     [](SynthEngine& e, float v)
     {
         const bool hold = v > 0.5f;
         block(e).arpSeqHold = hold;
         // The hold state is posted to the players on every change, in both directions.
         players(e).postHold(hold);
         // Every hold-off resets the players, changed or not.
         if (!hold)
             e.voiceController->requestPlayerReset();
     }},
    {"mainsyncmode",
     [](SynthEngine& e, float v)
     {
         // Rounds the raw value to the nearest mode, e.g. v = 2.4 gives floor(2.9) = 2.
         const int mode = (int)std::floor(0.5f + v);
         block(e).mainSyncMode = mode;
         // Modes 2 and 3 switch the clock to external stepping; modes 0 and 1 switch it back.
         players(e).getClock().externalStepMode = mode == 2 || mode == 3;
     }},
    {"arpseqlock", [](SynthEngine& e, float v) { block(e).arpSeqLock = v > 0.5f; }},
    {"filterkeyboardvalue", [](SynthEngine& e, float v) { block(e).filterKeyboard = v; }},
    {"filtervolumecorrection", [](SynthEngine& e, float v) { block(e).filterVolumeCorrection = v > 0.5f; }},
    {"lfowaveform", [](SynthEngine& e, float v) { e.lfoHandler->setWaveform((int)std::floor(3.0f * v + 0.5f)); }},
    {"polymode",
     [](SynthEngine& e, float v)
     {
         // Any value above zero gives the six voices; the flag that lets the manual side take
         // the notes from the players needs more than one half.
         e.voiceController->requestVoiceCount(v > 0.0f ? ManualVoiceController::polyVoiceCount
                                                        : ManualVoiceController::monoVoiceCount);
         // A value of 0.3, for example, gives six voices while polyMode stays false.
         block(e).polyMode = v > 0.5f;
     }},
    {"dcopwmvalue", [](SynthEngine& e, float v) { block(e).dcoPwmValue = v < 0.25f ? 4.0f * v * v : v; }},
    {"suboscmode", [](SynthEngine& e, float v) { block(e).subOscMode = (int)std::floor(2.0f * v + 0.5f); }},
    {"dcorange",
     [](SynthEngine& e, float v)
     {
         // Semitones per position; anything outside the four keeps the last range.
         static constexpr float ranges[] = {-24.0f, -12.0f, 0.0f, 12.0f};
         // v = 0 gives position 0 (-24), v = 1/3 gives floor(1.5) = 1 (-12), and v = 1 gives
         // floor(3.5) = 3 (+12).
         const int position = (int)std::floor(3.0f * v + 0.5f);
         // Keeps the index inside ranges[]; values outside 0..1 that round past either end leave
         // dcoRange unchanged.
         if (position >= 0 && position <= 3)
             block(e).dcoRange = ranges[position];
     }},
    {"seqrecord",
     [](SynthEngine& e, float v)
     {
         block(e).seqRecord = v > 0.5f;
         // Only the start of recording acts; switching recording off just clears the flag above.
         if (v > 0.5f)
         {
             // The record start is posted first, then the players are reset and the steps marked
             // changed.
             players(e).postRecordStart();
             e.voiceController->requestPlayerReset();
             steps(e).changed = true;
         }
     }},
    {"fmintensity", [](SynthEngine& e, float v) { block(e).fmIntensity = v; }},
    {"controlbenderfilter", [](SynthEngine& e, float v) { block(e).benderFilter = v; }},
    {"controlbenderdco", [](SynthEngine& e, float v) { block(e).benderDco = v; }},
    {"controlbendermodulation", [](SynthEngine& e, float v) { block(e).benderModulation = v; }},
    {"masterfinetune", [](SynthEngine& e, float v) { block(e).masterFineTune = v; }},
    {"dcopwmmode", [](SynthEngine& e, float v) { block(e).dcoPwmMode = (int)std::floor(2.0f * v + 0.5f); }},
    {"whitenoiseenabled", [](SynthEngine& e, float v) { block(e).whiteNoiseEnabled = v > 0.5f; }},
    {"vcamode", [](SynthEngine& e, float v) { block(e).vcaMode = v > 0.5f; }},
    {"adsrmode", [](SynthEngine& e, float v) { block(e).adsrMode = (int)std::floor(2.0f * v + 0.5f); }},
    {"controlvelocityvolume", [](SynthEngine& e, float v) { block(e).velocityVolume = v; }},
    {"portamentointensity", [](SynthEngine& e, float v) { block(e).portamentoIntensity = v; }},
    {"portamentolinear", [](SynthEngine& e, float v) { block(e).portamentoLinear = v > 0.5f; }},
    {"controlvelocityenvelope", [](SynthEngine& e, float v) { block(e).velocityEnvelope = v; }},
    {"adsrdecklick", [](SynthEngine& e, float v) { block(e).adsrDeclick = v > 0.5f; }},
    {"pulsevolume", [](SynthEngine& e, float v) { block(e).pulseVolume = v; }},
    {"sawvolume", [](SynthEngine& e, float v) { block(e).sawVolume = v; }},
    {"suboscvolume", [](SynthEngine& e, float v) { block(e).subOscVolume = v; }},
    {"noisevolume", [](SynthEngine& e, float v) { block(e).noiseVolume = v; }},
    {"noisefloor", [](SynthEngine& e, float v) { block(e).noiseFloor = v > 0.5f; }},
    {"distortionamount", [](SynthEngine& e, float v) { block(e).distortionAmount = v; }},
    {"seqpauserecord",
     [](SynthEngine& e, float v)
     {
         // One rest per press: the latch holds until the switch goes off again.
         auto& p = block(e);
         // The stored flag always follows the switch, whether or not a rest is recorded.
         p.seqPauseRecord = v > 0.5f;
         if (v <= 0.5f)
             e.pauseRecordLatch = false;
         else if (!e.pauseRecordLatch)
         {
             // The latch is set before the record check, so a press made while not recording is
             // used up and adds no rest later.
             e.pauseRecordLatch = true;
             // A rest is requested only while the sequencer is recording.
             if (p.seqRecord)
             {
                 players(e).requestRecordRest();
                 steps(e).changed = true;
             }
         }
     }},
    // At any value.
    {"midilearndelete", [](SynthEngine& e, float) { e.params->clearMidiLearn(); }},
    {"midilearn", [](SynthEngine& e, float v) { block(e).midiLearn = v > 0.5f; }},
    {"midilock", [](SynthEngine& e, float v) { block(e).midiLock = v > 0.5f; }},
    {"engineoff", [](SynthEngine& e, float v) { block(e).engineOff = v >= 0.5f; }},
    {"dcolfovalue", [](SynthEngine& e, float v) { e.updateDcoLfoValue(v); }},
    {"dcolfovaluesnap",
     [](SynthEngine& e, float v)
     {
         block(e).dcoLfoValueSnap = v > 0.5f;
         // Recomputes the DCO LFO amount from the stored parameter value so that the new snap
         // setting takes effect.
         e.updateDcoLfoValue(e.params->getValue(paramDcoLfoValue));
     }},
    {"pitchwheel", [](SynthEngine& e, float v) { block(e).pitchWheel = 2.0f * v - 1.0f; }},
    {"modulationwheel", [](SynthEngine& e, float v) { block(e).modulationWheel = v; }},
    {"mpeEnabled", [](SynthEngine& e, float v) { block(e).mpeEnabled = v >= 0.5f; }},
    {"filter12db", [](SynthEngine& e, float v) { block(e).filter12dB = v >= 0.5f; }},
    {"fmpulse", [](SynthEngine& e, float v) { block(e).fmPulse = v > 0.5f; }},
    {"fmsaw", [](SynthEngine& e, float v) { block(e).fmSaw = v > 0.5f; }},
    {"fmsubosc", [](SynthEngine& e, float v) { block(e).fmSubOsc = v > 0.5f; }},
    {"fmnoise", [](SynthEngine& e, float v) { block(e).fmNoise = v > 0.5f; }},
    // Only at exactly 1. The step itself needs the message thread: the engine's timer carries it out.
    {"presetup", [](SynthEngine& e, float v) { requestPresetStep(e, v, 1); }},
    {"presetdown", [](SynthEngine& e, float v) { requestPresetStep(e, v, -1); }},
};

// Counted from the array itself, so adding or removing a row needs no other change.
const int EngineParameterTable::numRows = (int)(sizeof(rows) / sizeof(rows[0]));
