/*
 * Tests of a single SynthVoice driven through VoiceRig: the pitch a key sounds at under the tuning
 * table, MTS retuning and portamento, the MIDI note events it writes, how its envelopes restart,
 * when it falls idle and how its tail runs out, the per-index analogue spread, recovery from
 * non-finite values, and MPE expression. Pitch checks measure rendered audio by zero crossings and
 * pass within 2 cents. VoicePool renders a set of voices one by one and through
 * SynthVoice::processVoices and requires bit-identical sums. The anonymous helpers convert
 * pitches, measure levels and read back the MIDI buffer.
 */
#include "voice_rig.h"

#include "engine/MtsClient.h"
#include "processor/api/MpeExpressionSource.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace voicetest;

namespace
{
// Equal-tempered frequency with pitch 69 at 440 Hz; fractional pitches are allowed, so 57 gives
// 440 * 2^-1 = 220 Hz and 61.3 lies 30 cents above key 61.
double equalTempered(double pitch)
{
    return 440.0 * std::exp2((pitch - 69.0) / 12.0);
}

// The first tenth of the render is skipped so onset and glide do not enter the measurement; the
// default 44100 samples is one second at 44.1 kHz.
double renderedFrequency(VoiceRig& rig, int samples = 44100)
{
    const auto x = rig.render(samples);
    return zeroCrossingFrequency(x, rig.sampleRate, (size_t)samples / 10);
}

// RMS over the half-open range [from, to); callers pass to > from.
double rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double)x[i] * x[i];
    return std::sqrt(sum / (double)(to - from));
}

bool allFinite(const std::vector<float>& x)
{
    for (float s : x)
        if (!std::isfinite(s))
            return false;
    return true;
}

// The first three bytes of a buffered MIDI message: status (0x90 note-on, 0x80 note-off), note and
// velocity.
struct NoteEvent
{
    int status;
    int note;
    int velocity;
    bool operator==(const NoteEvent& o) const
    {
        return status == o.status && note == o.note && velocity == o.velocity;
    }
};

// Clears the buffer after copying, so each later check sees only the events written since the
// previous drain.
std::vector<NoteEvent> drain(MidiOutputProcessor& out)
{
    std::vector<NoteEvent> events;
    for (const auto metadata : out.buffer)
    {
        const auto* d = metadata.data;
        events.push_back({d[0], d[1], d[2]});
    }
    out.buffer.clear();
    return events;
}

// Turns a sequence into one string so a failed EXPECT_EQ prints both whole sequences.
std::string describe(const std::vector<NoteEvent>& events)
{
    std::string s;
    for (const auto& e : events)
        s += "[" + std::to_string(e.status) + " " + std::to_string(e.note) + " " +
             std::to_string(e.velocity) + "]";
    return s;
}

// Injects an MTS retuning table for the lifetime of the object.
struct ScopedRetuning
{
    // The retuning reaches voices only while params.mtsActive is set.
    explicit ScopedRetuning(const std::array<double, 128>& table) { MtsTestHook::injectRetuning(table); }
    // Clearing on destruction keeps the injected table from reaching later tests.
    ~ScopedRetuning() { MtsTestHook::clear(); }
};
} // namespace

TEST(VoicePitch, Note69SoundsAt440HzAtEveryRate)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        VoiceRig rig(rate);
        rig.voice.setNoteOn(69, 69, false, 1.0f, false);
        // Rendering `rate` samples makes each measurement one second long at its own rate.
        const double f = renderedFrequency(rig, (int)rate);
        EXPECT_NEAR(cents(f, 440.0), 0.0, 2.0) << "rate " << rate << ": " << f << " Hz";
    }
}

TEST(VoicePitch, TuningTableAndKeysOutsideTheKeyboard)
{
    struct Case
    {
        const char* name;
        int note;
        float tableEntry; // written to the table entry of `note` when it is a key
        double expectedPitch;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Keys outside 0..127 have no table entry, so the tableEntry of 0 is never written and they
    // are expected at pitch 60; NaN and infinite entries are expected to fall back to the key's
    // own number.
    const Case cases[] = {
        {"identity", 57, 57.0f, 57.0},
        {"retuned key", 60, 61.3f, 61.3},
        {"key above the keyboard", 130, 0.0f, 60.0},
        {"key below the keyboard", -3, 0.0f, 60.0},
        {"table entry not a number", 62, nan, 62.0},
        {"table entry infinite", 64, inf, 64.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VoiceRig rig;
        // Guards the write so noteToPitch is only indexed within its 128 entries.
        if (c.note >= 0 && c.note < 128)
            rig.params.noteToPitch[c.note] = c.tableEntry;
        rig.voice.setNoteOn(c.note, c.note, false, 1.0f, false);
        const auto x = rig.render(44100);
        ASSERT_TRUE(allFinite(x));
        // 4410 samples (0.1 s) are skipped before measuring.
        EXPECT_NEAR(cents(zeroCrossingFrequency(x, 44100.0, 4410), equalTempered(c.expectedPitch)), 0.0, 2.0);
        EXPECT_TRUE(std::isfinite(rig.voice.currentPitch));
    }
}

TEST(VoicePitch, MtsRetuningReplacesTheTuningTable)
{
    // Entries are semitone offsets added to the key: 69 + 0.5 = 69.5 and 72 - 1.25 = 70.75; the
    // zero-initialised entry for 60 leaves it at 60.
    std::array<double, 128> table{};
    table[69] = 0.5;
    table[72] = -1.25;
    ScopedRetuning retuning(table);

    struct Case
    {
        const char* name;
        bool mtsActive;
        int note;
        double expectedPitch;
    };
    // The table of the parameter block is detuned by a whole tone; MTS must not use it.
    for (const auto& c :
         {Case{"MTS on, retuned up", true, 69, 69.5}, Case{"MTS on, retuned down", true, 72, 70.75},
          Case{"MTS on, key without retuning", true, 60, 60.0},
          Case{"MTS off uses the table", false, 69, 71.0}})
    {
        SCOPED_TRACE(c.name);
        VoiceRig rig;
        // Every entry is two semitones high, so a voice reading the table while MTS is on would be
        // 200 cents off, far outside the 2-cent tolerance; the MTS-off case expects 69 + 2 = 71.
        for (int n = 0; n < 128; ++n)
            rig.params.noteToPitch[n] = (float)n + 2.0f;
        rig.params.mtsActive = c.mtsActive;
        rig.voice.setNoteOn(c.note, c.note, false, 1.0f, false);
        EXPECT_NEAR(cents(renderedFrequency(rig), equalTempered(c.expectedPitch)), 0.0, 2.0);
    }
}

TEST(VoicePitch, MtsWithoutMasterPlaysTheNoteNumber)
{
    // Removes any retuning so no MTS master is present; entry 75 is then ignored as well, and
    // using it would be 600 cents away.
    MtsTestHook::clear();
    VoiceRig rig;
    rig.params.noteToPitch[69] = 75.0f;
    rig.params.mtsActive = true;
    rig.voice.setNoteOn(69, 69, false, 1.0f, false);
    EXPECT_NEAR(cents(renderedFrequency(rig), 440.0), 0.0, 2.0);
}

TEST(VoicePitch, PortamentoModes)
{
    struct Case
    {
        const char* name;
        int mode;
        bool legato;          // second note while the first is held
        // The mode numbers are 0 "Auto", 1 "Off" and 2 "On", as the case names show.
        double expectedStart; // glided pitch right after the second note-on
    };
    // First note 60 from a fresh voice (glide state at 42), then 72.
    const Case cases[] = {
        {"Off jumps", 1, true, 72.0},
        {"Auto jumps from rest", 0, false, 72.0},
        {"Auto glides legato", 0, true, 60.0},
        {"On glides from rest", 2, false, 60.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VoiceRig rig;
        rig.params.portamentoMode = c.mode;
        rig.params.portamentoLinear = true;
        // At this glide rate 2000 samples settle any glide here: from 42 to 60 takes 18 / 0.0178,
        // about 1011 samples.
        rig.params.portamentoIntensity = 0.0f; // 0.0178 semitones per sample at 44.1 kHz
        rig.voice.setNoteOn(60, 60, false, 1.0f, false);
        if (c.mode == 2)
        {
            // "On" glides the very first note from 42.
            rig.render(1);
            EXPECT_NEAR(rig.voice.portamento.current, 42.0 + 0.0178, 1e-3);
        }
        rig.render(2000);
        ASSERT_NEAR(rig.voice.portamento.current, 60.0, 1e-9);
        // Releasing and rendering 10 samples makes the second note start from rest rather than
        // legato.
        if (!c.legato)
        {
            rig.voice.releaseNote();
            rig.render(10);
        }
        rig.voice.setNoteOn(72, 72, false, 1.0f, false);
        rig.render(1);
        // A jump lands on 72 with no step; a glide has moved one step after one rendered sample,
        // so "Auto glides legato" expects 60 + 0.0178 = 60.0178.
        const double step = c.expectedStart == 72.0 ? 0.0 : 0.0178;
        EXPECT_NEAR(rig.voice.portamento.current, c.expectedStart + step, 1e-3);
    }
}

TEST(VoiceMidiOut, ReportsTheNotesItStartsAndStops)
{
    VoiceRig rig;
    rig.midi.samplePosition = 7;
    rig.voice.setNoteOn(60, 60, false, 1.0f, false);
    // Velocity 1.0 is written as byte 127.
    EXPECT_EQ(describe(drain(rig.midi)), describe({{0x90, 60, 127}}));
    // The buffer is empty after drain, so any event left over fails here.
    for (const auto m : rig.midi.buffer)
        ADD_FAILURE() << "unexpected event " << m.samplePosition;

    // A second note while the first sounds: note-off for the first, then the new note.
    rig.voice.setNoteOn(64, 64, false, 0.5f, false);
    // The note-off carries velocity 127; 0.5 * 127 = 63.5 is written as 63.
    EXPECT_EQ(describe(drain(rig.midi)), describe({{0x80, 60, 127}, {0x90, 64, 63}}));

    rig.voice.releaseNote();
    // Releasing twice yields one note-off, since the second release finds no sounding note.
    rig.voice.releaseNote();
    EXPECT_EQ(describe(drain(rig.midi)), describe({{0x80, 64, 127}}));

    // Keys beyond the keyboard are sent with their low seven bits.
    rig.voice.setNoteOn(130, 130, false, 1.0f, false);
    // 130 & 0x7F = 2.
    EXPECT_EQ(describe(drain(rig.midi)), describe({{0x90, 2, 127}}));

    // Velocities beyond 0..1 (a step velocity read from a file) still give a valid byte.
    rig.voice.releaseNote();
    drain(rig.midi);
    rig.voice.setNoteOn(62, 62, false, std::numeric_limits<float>::infinity(), false);
    // An infinite velocity comes out as byte 127.
    EXPECT_EQ(describe(drain(rig.midi)), describe({{0x90, 62, 127}}));

    rig.midi.enabled = false;
    // With the output disabled neither the note-on nor the release writes an event.
    rig.voice.setNoteOn(61, 61, false, 1.0f, false);
    rig.voice.releaseNote();
    EXPECT_TRUE(drain(rig.midi).empty());
}

TEST(VoiceMidiOut, EventsCarryTheOutputsSamplePosition)
{
    VoiceRig rig;
    rig.midi.samplePosition = 17;
    rig.voice.setNoteOn(60, 60, false, 1.0f, false);
    // The release is written at the position current when it is called, not the note-on's.
    rig.midi.samplePosition = 42;
    rig.voice.releaseNote();
    std::vector<int> positions;
    for (const auto m : rig.midi.buffer)
        positions.push_back(m.samplePosition);
    EXPECT_EQ(positions, (std::vector<int>{17, 42}));
}

// The mono pool glides back to a key still held without a velocity of its own.
TEST(VoiceFaults, GlideBackToAHeldKeyKeepsTheVoicesVelocity)
{
    for (int mode : {0, 1, 2})
    {
        SCOPED_TRACE("portamento mode " + std::to_string(mode));
        VoiceRig rig;
        rig.params.portamentoMode = mode;
        rig.params.velocityVolume = 1.0f; // the level follows the velocity fully
        rig.voice.setNoteOn(60, 60, false, 0.8f, false);
        rig.voice.setNoteOn(64, 64, false, 0.8f, false);
        const auto before = rig.render(8820);
        drain(rig.midi);

        // keepVelocity asks the voice to keep its current velocity rather than take a new one.
        rig.voice.setNoteOn(60, 60, true, SynthVoice::keepVelocity, false);
        const auto after = rig.render(8820);
        // The note-on byte expected below follows from this: 0.8 * 127 = 101.6, written as 101.
        EXPECT_FLOAT_EQ(rig.voice.velocity, 0.8f);
        // Only the second half of each block is compared, after note-change and glide transients;
        // the level must stay within 10%.
        EXPECT_NEAR(rms(after, 4410, 8820) / rms(before, 4410, 8820), 1.0, 0.1);
        // No note-on with velocity 0 (which receivers take as a note-off).
        EXPECT_EQ(describe(drain(rig.midi)), describe({{0x80, 64, 127}, {0x90, 60, 101}}));
    }
}

TEST(VoiceFaults, KeyPressedDuringReleaseAttacksDespiteAStoredEnvelopeSlide)
{
    VoiceRig rig;
    rig.params.vcaMode = true;
    rig.params.adsrRelease = 0.05f;
    // A legato phrase stores the envelope-slide flag for the next note-on...
    rig.voice.setNoteOn(60, 60, false, 1.0f, true);
    rig.render(4410);
    // ...but the key is released and the envelope is fading when the next key comes.
    rig.voice.releaseNote();
    // The last argument of the previous note-on stored the envelope-slide flag, and the release
    // does not clear it.
    const auto fading = rig.render(4410);
    ASSERT_EQ(rig.voice.ampEnvelope.state, Adsr::release);

    rig.voice.setNoteOn(62, 62, false, 1.0f, false);
    EXPECT_EQ(rig.voice.ampEnvelope.state, Adsr::attack);
    EXPECT_EQ(rig.voice.filterEnvelope.state, Adsr::attack);
    const auto restarted = rig.render(4410);
    // With sustain at 1 the restarted envelope reaches full level, and the second half of the
    // restarted block must be 20% louder than the same span of the fade.
    EXPECT_GT(rms(restarted, 2205, 4410), 1.2 * rms(fading, 2205, 4410));
    EXPECT_GT(rig.voice.ampEnvelope.value, 0.99);
}

TEST(VoiceEnvelope, LegatoWithEnvelopeSlideDoesNotRetrigger)
{
    VoiceRig rig;
    rig.params.vcaMode = true;
    rig.params.adsrSustainSmoothed = 0.7f;
    rig.voice.setNoteOn(60, 60, false, 1.0f, true);
    rig.render(44100);
    // With sustain 0.7 and no decay set here, the amp envelope is still in decay after one second.
    ASSERT_EQ(rig.voice.ampEnvelope.state, Adsr::decay);
    const double level = rig.voice.ampEnvelope.value;
    rig.voice.setNoteOn(62, 62, false, 1.0f, false);
    EXPECT_EQ(rig.voice.ampEnvelope.state, Adsr::decay);
    // Neither state nor level changes, so this note-on continues the envelope exactly where it
    // was.
    EXPECT_EQ(rig.voice.ampEnvelope.value, level);

    // Without the stored flag the same note-on retriggers: a quick fall first.
    rig.voice.setNoteOn(64, 64, false, 1.0f, false);
    EXPECT_EQ(rig.voice.ampEnvelope.state, Adsr::retrigger);
    EXPECT_EQ(rig.voice.filterEnvelope.state, Adsr::retrigger);
}

TEST(VoiceEnvelope, AmpRetriggerIsQuickInGateModeOrWithDeclick)
{
    struct Case
    {
        const char* name;
        bool vcaEnvelope;
        bool declick;
        // quick: after one rendered sample the amp envelope has already left retrigger and is in
        // attack.
        bool quick;
    };
    for (const auto& c :
         {Case{"envelope VCA", true, false, false}, Case{"envelope VCA, de-click", true, true, true},
          Case{"gate VCA", false, false, true}})
    {
        SCOPED_TRACE(c.name);
        VoiceRig rig;
        rig.params.vcaMode = c.vcaEnvelope;
        rig.params.adsrDeclick = c.declick;
        rig.params.adsrSustainSmoothed = 0.9f;
        rig.voice.setNoteOn(60, 60, false, 1.0f, false);
        rig.render(44100);
        rig.voice.setNoteOn(62, 62, false, 1.0f, false);
        ASSERT_EQ(rig.voice.ampEnvelope.state, Adsr::retrigger);
        rig.render(1);
        EXPECT_EQ(rig.voice.ampEnvelope.state == Adsr::attack, c.quick);
        // The filter envelope always falls to 0.4 first.
        EXPECT_EQ(rig.voice.filterEnvelope.state, Adsr::retrigger);
    }
}

TEST(VoiceLifecycle, SilentAfterTheEnvelopeEndsWhileTheTailRunsOn)
{
    VoiceRig rig;
    // The neutral sound uses the gate VCA, so 1000 samples after release are enough for the voice
    // to become idle.
    rig.voice.setNoteOn(60, 60, false, 1.0f, false);
    rig.render(1000);
    rig.voice.releaseNote();
    rig.render(1000);
    ASSERT_TRUE(rig.voice.isIdle());

    // Idle: nothing is added to the outputs, whatever they already hold.
    float left = 0.25f, right = -0.5f;
    // The false return reports the voice as no longer sounding, and the outputs are left untouched
    // rather than overwritten.
    EXPECT_FALSE(rig.voice.process(&left, &right));
    EXPECT_EQ(left, 0.25f);
    EXPECT_EQ(right, -0.5f);

    // The oscillators keep running for the tail, then stop.
    const float phase = rig.voice.vco.phaseMain;
    rig.render(10);
    EXPECT_NE(rig.voice.vco.phaseMain, phase);
    // With the 10 samples above, this runs past the end of the tail, after which the oscillator
    // phase no longer moves.
    rig.render(rig.voice.tailLength);
    const float stopped = rig.voice.vco.phaseMain;
    rig.render(10);
    EXPECT_EQ(rig.voice.vco.phaseMain, stopped);

    // A note-on restarts the tail counter.
    rig.voice.setNoteOn(60, 60, false, 1.0f, false);
    EXPECT_EQ(rig.voice.samplesSinceEnd, 0);
    // 10000 samples is the tail at 44.1 kHz; the sample-rate test scales it with the rate.
    EXPECT_EQ(rig.voice.tailLength, 10000);
}

TEST(VoiceLifecycle, SustainPedalHoldsTheVoiceAndEngineOffSilencesIt)
{
    VoiceRig rig;
    rig.voice.setNoteOn(60, 60, false, 1.0f, false);
    const auto keyDown = rig.render(4410);
    // Setting the pedal before the release keeps the voice sounding at its key-down level, within
    // 5%.
    rig.voice.sustainHeld = true;
    rig.voice.releaseNote();
    float l = 0.0f, r = 0.0f;
    EXPECT_TRUE(rig.voice.process(&l, &r));
    const auto held = rig.render(4410);
    EXPECT_NEAR(rms(held, 0, 4410) / rms(keyDown, 0, 4410), 1.0, 0.05);

    // Engine off must give exact zeros from the very next sample, not a fade.
    rig.params.engineOff = true;
    const auto off = rig.render(100);
    for (float s : off)
        ASSERT_EQ(s, 0.0f);
}

TEST(VoiceConstruction, AnalogueSpreadIsFixedByTheVoiceIndexLikeTheCLibraryGenerator)
{
    for (int index = 0; index < 14; ++index)
    {
        ParamHelper params(44100.0f);
        MidiOutputProcessor midi;
        SynthVoice voice(44100.0f, params, index, midi);
        // Reseeding with the voice index reproduces the C library's sequence for that voice: the
        // first draw sets pitchFactor within 0.999955..1.000045 (about ±0.08 cents), the second is
        // skipped, and the third sets decayFactor within 0.8..1.2.
        std::srand((unsigned)index);
        const double first = std::rand() / (double)RAND_MAX;
        std::rand();
        const double third = std::rand() / (double)RAND_MAX;
        EXPECT_FLOAT_EQ(voice.pitchFactor, (float)(0.999955 + 0.00009 * first)) << "voice " << index;
        EXPECT_FLOAT_EQ(voice.decayFactor, (float)(0.8 + 0.4 * third)) << "voice " << index;
        // Attack takes no spread, and a new voice rests on key 60.
        EXPECT_EQ(voice.attackFactor, 1.0f);
        EXPECT_EQ(voice.note, 60);
    }
}

TEST(VoiceFaults, NonFiniteModulationNeverPoisonsTheVoice)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    VoiceRig rig;
    // A NaN entry and 1e30 (far beyond any audible pitch) must both leave the output finite.
    rig.params.noteToPitch[60] = nan;
    rig.params.noteToPitch[61] = 1.0e30f;
    rig.voice.setNoteOn(60, 60, false, 1.0f, false);
    ASSERT_TRUE(allFinite(rig.render(4410)));
    rig.voice.setNoteOn(61, 61, false, 1.0f, false);
    ASSERT_TRUE(allFinite(rig.render(4410)));

    // Afterwards an ordinary key sounds at its pitch again.
    rig.voice.setNoteOn(69, 69, false, 1.0f, false);
    const auto x = rig.render(44100);
    ASSERT_TRUE(allFinite(x));
    EXPECT_NEAR(cents(zeroCrossingFrequency(x, 44100.0, 4410), 440.0), 0.0, 2.0);
}

// Whatever put it there, a value that is not finite in a voice's state would stay in its
// smoothers and filters for good; the voice is back to normal by its next note.
TEST(VoiceFaults, AVoiceHoldingANonFiniteValueRecoversByTheNextNote)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* label;
        std::function<void(SynthVoice&)> poison;
    };
    const Case cases[] = {
        {"gain smoother", [&](SynthVoice& v) { v.gainSmoother.current = nan; }},
        {"cutoff smoother", [&](SynthVoice& v) { v.cutoffSmoother.current = nan; }},
        {"bend smoother", [&](SynthVoice& v) { v.bendSmoother.current = inf; }},
        {"retune smoother", [&](SynthVoice& v) { v.retuneSmoother.current = nan; }},
        {"DC blocker", [&](SynthVoice& v) { v.dcBlocker.state = inf; }},
        {"amp envelope", [&](SynthVoice& v) { v.ampEnvelope.value = (double)nan; }},
        {"filter envelope", [&](SynthVoice& v) { v.filterEnvelope.value = (double)nan; }},
        {"glide", [&](SynthVoice& v) { v.portamento.current = (double)nan; }},
        {"oscillator phase", [&](SynthVoice& v) { v.vco.phaseMain = nan; }},
        {"saw correction", [&](SynthVoice& v) { v.vco.saw.residuals[3] = nan; }},
        {"pulse correction", [&](SynthVoice& v) { v.vco.pulse.residuals[5] = inf; }},
        {"noise filter", [&](SynthVoice& v) { v.vco.noise.state1 = nan; }},
        {"velocity", [&](SynthVoice& v) { v.velocity = nan; }},
    };
    // Noise and pulse are turned up so the noise filter and pulse correction are running when they
    // are poisoned; each case starts a fresh rig, poisons after 2000 samples and renders 2000 more
    // before the next key.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        VoiceRig rig;
        rig.params.noiseVolume = 0.5f;
        rig.params.pulseVolume = 0.5f;
        rig.params.velocityVolume = 1.0f;
        rig.voice.setNoteOn(60, 60, false, 1.0f, false);
        rig.render(2000);
        c.poison(rig.voice);
        rig.render(2000);

        // The next key, while the voice still sounds.
        rig.voice.setNoteOn(64, 64, false, 1.0f, false);
        const auto x = rig.render(4410);
        EXPECT_TRUE(allFinite(x));
        float peak = 0.0f;
        for (const auto s : x)
            peak = std::max(peak, std::isfinite(s) ? std::fabs(s) : 0.0f);
        EXPECT_GT(peak, 0.01f) << "the voice sounds again";
    }
}

TEST(VoicePool, RenderingVoicesSideBySideMatchesOneAfterAnother)
{
    ParamHelper params(48000.0f);
    setNeutralSound(params);
    params.pulseVolume = 0.6f;
    params.subOscVolume = 0.4f;
    params.noiseVolume = 0.05f;
    params.filterCutoff = 0.5f;
    params.filterResonance = 0.7f;
    params.filterEnvelopeValue = 0.4f;
    params.vcaMode = true;
    params.adsrDecaySmoothed = 0.05f;
    params.adsrSustainSmoothed = 0.5f;
    params.adsrRelease = 0.02f;
    params.fmIntensitySmoothed = 0.3f;
    params.fmSaw = true;
    MidiOutputProcessor midi;

    constexpr int count = 12;
    // `one` renders voice by voice and `many` through processVoices; both read the same params and
    // MIDI output.
    std::vector<std::unique_ptr<SynthVoice>> one, many;
    // As the engine renders: the filters' state stays in lane order while the rendered voices change.
    FilterLanes::Residence filterLanes;
    std::vector<SynthVoice*> pointers;
    for (int i = 0; i < count; ++i)
    {
        one.push_back(std::make_unique<SynthVoice>(48000.0f, params, i, midi));
        many.push_back(std::make_unique<SynthVoice>(48000.0f, params, i, midi));
        pointers.push_back(many.back().get());
    }
    // Voices sounding, released into their tail, and never started, changing as the render runs.
    auto play = [&](std::vector<std::unique_ptr<SynthVoice>>& voices, int sample)
    {
        for (int i = 0; i < count; ++i)
        {
            // Voice i starts at sample 100 * i on key 40 + 5i unless i % 3 == 2 (voices 2, 5, 8
            // and 11 never start) and even voices are released at 3000 + 500i; voice 4, for
            // example, starts at 400 on key 60 with velocity 0.5 and is released at 5000.
            if (sample == 100 * i && i % 3 != 2)
                voices[(size_t)i]->setNoteOn(40 + 5 * i, 40 + 5 * i, false, 0.3f + 0.05f * i, false);
            if (sample == 3000 + 500 * i && i % 2 == 0)
                voices[(size_t)i]->releaseNote();
        }
    };
    for (int sample = 0; sample < 12000; ++sample)
    {
        // Advanced once per sample, before either set renders, so both sets see the same
        // instability value.
        params.pitchInstability->process();
        play(one, sample);
        play(many, sample);
        float l1 = 0.0f, r1 = 0.0f, l2 = 0.0f, r2 = 0.0f;
        bool held1[count], held2[count];
        for (int i = 0; i < count; ++i)
            held1[i] = one[(size_t)i]->process(&l1, &r1);
        SynthVoice::processVoices(pointers.data(), count, &l2, &r2, held2, &filterLanes);
        // Exact equality: batching must not change the summation order or any rounding.
        ASSERT_EQ(l1, l2) << "sample " << sample;
        ASSERT_EQ(r1, r2) << "sample " << sample;
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(held1[i], held2[i]) << "voice " << i << " sample " << sample;
    }
}

// The MPE processor's per-note records and settings block, as the voices read them.
class ExpressionRecords : public MpeExpressionSource
{
public:
    explicit ExpressionRecords(float sampleRate)
    {
        // Every record points at the one shared settings block and runs at the voice's rate.
        for (auto& record : records)
        {
            record = MpeNoteState(&settings);
            record.setSampleRate(sampleRate);
        }
    }

    // The note is used as an index without a range check, so callers pass 0..127.
    MpeNoteState& getNoteState(int note) noexcept override { return records[(size_t)note]; }
    const MpeSettings& getMpeSettings() const noexcept override { return settings; }

private:
    MpeSettings settings;
    std::array<MpeNoteState, 128> records;
};

TEST(VoiceExpression, PressureDrivesTheGainAndPerNoteBendThePitchWhileMpeIsOn)
{
    ExpressionRecords mpe(44100.0f);
    VoiceRig rig;
    rig.params.mpeProcessor = &mpe;
    rig.params.mpeEnabled = true;
    rig.params.velocityVolume = 1.0f; // the gain follows the expression source fully
    auto& record = mpe.getNoteState(57);

    // Setting the pressure before the note-on lets the voice start at full pressure.
    record.setPressureTarget(1.0f);
    rig.voice.setNoteOn(57, 57, false, 1.0f, false);
    const auto full = rig.render(22050);
    record.setPressureTarget(0.25f);
    const auto light = rig.render(44100);
    // Pressure is the gain source (crossfade2 = 0): a quarter of the pressure, a quarter of the level.
    EXPECT_NEAR(rms(light, 33075, 44100) / rms(full, 11025, 22050), 0.25, 0.02);

    // A per-note bend of two semitones moves the pitch, gliding through the bend smoothers.
    record.setNoteBendTarget(2.0f);
    const auto bent = rig.render(44100);
    // Half the render is skipped for the bend to glide in; 57 + 2 gives pitch 59.
    EXPECT_NEAR(cents(zeroCrossingFrequency(bent, 44100.0, 22050), equalTempered(59.0)), 0.0, 2.0);

    // The voice's key record, not another one, is followed.
    EXPECT_EQ(rig.voice.mpeState, &record);
    rig.params.mpeProcessor = nullptr;
}

TEST(VoiceLifecycle, SampleRateChangeWhileSoundingKeepsPitchAndFiniteOutput)
{
    VoiceRig rig(44100.0f);
    rig.voice.setNoteOn(69, 69, false, 1.0f, false);
    rig.render(4410);
    // The shared pitch instability runs at the voice's rate, so it is moved to 96 kHz as well.
    rig.voice.setSampleRate(96000.0f);
    rig.params.pitchInstability->setSampleRate(96000.0f);
    rig.sampleRate = 96000.0f;
    const auto x = rig.render(96000);
    ASSERT_TRUE(allFinite(x));
    EXPECT_NEAR(cents(zeroCrossingFrequency(x, 96000.0, 9600), 440.0), 0.0, 2.0);
    // The tail is 0.2268 s, 10000 samples at 44.1 kHz, and is recomputed at the new rate rather
    // than kept at 10000.
    EXPECT_EQ(rig.voice.tailLength, (int)(96000.0f * 0.22675736961451248f));
}
