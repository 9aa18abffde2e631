#include "engine/SynthVoice.h"

#include "engine/MtsClient.h"
#include "engine/ParamHelper.h"
#include "engine/VoiceFilter.h"
#include "processor/api/MidiOutputProcessor.h"
#include "processor/api/MpeExpressionSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// The C library's rand() after srand(seed) (glibc's additive feedback generator), reproduced
// locally so that building a voice gives the same analogue spread on every run without touching
// the process-wide generator that other code and other plug-in instances share.
class SeededRandom
{
public:
    static constexpr double maximum = 2147483647.0; // RAND_MAX

    explicit SeededRandom(unsigned int seed)
    {
        std::int32_t word = static_cast<std::int32_t>(seed == 0 ? 1 : seed);
        state[0] = static_cast<std::uint32_t>(word);
        for (int i = 1; i < 31; ++i)
        {
            // 16807 x word modulo 2^31 - 1 without overflow (Schrage).
            const std::int32_t hi = word / 127773;
            const std::int32_t lo = word % 127773;
            word = 16807 * lo - 2836 * hi;
            if (word < 0)
                word += 2147483647;
            state[i] = static_cast<std::uint32_t>(word);
        }
        front = 3;
        rear = 0;
        for (int i = 0; i < 310; ++i)
            next();
    }

    int next()
    {
        state[front] += state[rear];
        const auto result = static_cast<int>(state[front] >> 1);
        front = (front + 1) % 31;
        rear = (rear + 1) % 31;
        return result;
    }

private:
    std::uint32_t state[31]{};
    int front = 0;
    int rear = 0;
};

constexpr float tailSeconds = 0.22675736961451248f; // 10000 samples at 44100 Hz

float finiteOr(float value, float fallback) noexcept
{
    return std::isfinite(value) ? value : fallback;
}

void addNoteEvent(MidiOutputProcessor& out, std::uint8_t status, int noteNumber, int velocityByte)
{
    const std::uint8_t bytes[3] = {status, static_cast<std::uint8_t>(noteNumber & 0x7f),
                                   static_cast<std::uint8_t>(velocityByte)};
    out.buffer.addEvent(bytes, 3, out.samplePosition);
}
} // namespace

SynthVoice::SynthVoice(float sampleRate, ParamHelper& paramHelper, int index, MidiOutputProcessor& midiOutput)
    : vco(sampleRate, paramHelper), filter(std::make_unique<VoiceFilter>(sampleRate)), midiOut(midiOutput),
      params(paramHelper)
{
    setSampleRate(sampleRate);
    notePitch = 0.0f;

    // Per-voice analogue spread: at most +-0.0045 % of pitch and +-20 % of decay time, fixed by
    // the voice index.
    SeededRandom random(static_cast<unsigned int>(index));
    pitchFactor = static_cast<float>(0.999955 + 0.00009 * (random.next() / SeededRandom::maximum));
    random.next();
    decayFactor = static_cast<float>(0.8 + 0.4 * (random.next() / SeededRandom::maximum));
    attackFactor = 1.0f;
}

SynthVoice::~SynthVoice() = default;

void SynthVoice::setSampleRate(float sampleRate)
{
    vco.setSampleRate(sampleRate);
    filter->setSampleRate(sampleRate);
    ampEnvelope.setSampleRate(sampleRate);
    filterEnvelope.setSampleRate(sampleRate);
    portamento.setSampleRate(sampleRate);
    // A voice that is idle at a rate change runs no tail.
    tailLength = samplesSinceEnd = static_cast<int>(sampleRate * tailSeconds);
    for (auto* smoother : {&cutoffSmoother, &gainSmoother, &bendSmoother, &retuneSmoother})
        smoother->setSampleRate(sampleRate);
    dcBlocker.setSampleRate(sampleRate);
}

// --- expression, tuning ----------------------------------------------------------------------

SynthVoice::Expression SynthVoice::readExpression() const noexcept
{
    return {mpeState->getPressure(), mpeState->getTimbre(), mpeState->getNoteBend(),
            mpeState->getMasterPitchbend()};
}

float SynthVoice::crossfade1() const noexcept
{
    const auto* mpe = params.mpeProcessor;
    return mpe != nullptr ? mpe->getMpeSettings().getCrossfade1() : 1.0f;
}

float SynthVoice::crossfade2() const noexcept
{
    const auto* mpe = params.mpeProcessor;
    return mpe != nullptr ? mpe->getMpeSettings().getCrossfade2() : 0.0f;
}

float SynthVoice::retuningFor(int noteNumber) const noexcept
{
    // The master's table is outside input as well: anything not finite counts as no retuning.
    auto* client = params.mtsClient;
    if (client == nullptr)
        return 0.0f;
    return finiteOr(static_cast<float>(MTS_RetuningInSemitones(client, noteNumber)), 0.0f);
}

float SynthVoice::pitchForNote(int noteNumber) const noexcept
{
    if (noteNumber < 0 || noteNumber > 127)
        return 60.0f;
    if (params.mtsActive)
        return static_cast<float>(noteNumber);
    // A tuning table is outside input (files, presets): an entry that is not a number must not
    // reach the oscillator, the glide or the filter's key tracking.
    return finiteOr(params.noteToPitch[noteNumber], static_cast<float>(noteNumber));
}

float SynthVoice::bendTarget(const Expression& e) const noexcept
{
    return params.benderDco * 12.0f * (params.pitchWheel + e.masterBend);
}

float SynthVoice::cutoffTarget(const Expression& e) const noexcept
{
    return (e.pressure + (e.timbre - e.pressure) * crossfade1() + params.pitchWheel) * params.benderFilter +
           params.filterCutoff;
}

// --- note on / off -----------------------------------------------------------------------------

namespace
{
template <typename Value> bool isNonFinite(Value v) noexcept
{
    return !std::isfinite(v);
}

template <typename Value, size_t N> bool anyNonFinite(const Value (&values)[N]) noexcept
{
    for (const auto v : values)
        if (!std::isfinite(v))
            return true;
    return false;
}
} // namespace

void SynthVoice::recoverFromFault() noexcept
{
    const bool faulty =
        isNonFinite(cutoffSmoother.current) || isNonFinite(gainSmoother.current) ||
        isNonFinite(bendSmoother.current) || isNonFinite(retuneSmoother.current) ||
        isNonFinite(dcBlocker.state) || isNonFinite(ampEnvelope.value) || isNonFinite(filterEnvelope.value) ||
        isNonFinite(portamento.current) || isNonFinite(velocity) || isNonFinite(currentPitch) ||
        isNonFinite(filterEnvelopeValue) || isNonFinite(filterEnvelopeAmount) || isNonFinite(vco.phaseMain) ||
        isNonFinite(vco.phaseMinus1) || isNonFinite(vco.phaseMinus2) || isNonFinite(vco.frequency) ||
        isNonFinite(vco.pulseOut) || isNonFinite(vco.sawOut) || isNonFinite(vco.subOut) ||
        isNonFinite(vco.noiseOut) || isNonFinite(vco.jitterSmoother.current) || isNonFinite(vco.saw.phase) ||
        anyNonFinite(vco.saw.residuals) || anyNonFinite(vco.pulse.residuals) ||
        anyNonFinite(vco.subA.residuals) || anyNonFinite(vco.subB.residuals) ||
        isNonFinite(vco.noise.state1) || isNonFinite(vco.noise.state2);
    if (!faulty)
        return;

    // Back to rest, as after construction; the filter guards its own state.
    for (auto* smoother :
         {&cutoffSmoother, &gainSmoother, &bendSmoother, &retuneSmoother, &vco.jitterSmoother})
        smoother->current = 0.0f;
    dcBlocker.state = 0.0f;
    for (auto* envelope : {&ampEnvelope, &filterEnvelope})
    {
        envelope->state = Adsr::idle;
        envelope->value = 0.0;
        // Coefficients made from a broken time are made again at the next tick.
        envelope->lastAttack = envelope->lastDecay = envelope->lastRelease = -1.0;
    }
    portamento.current = 42.0;
    portamento.lastIntensity = -1.0;
    velocity = 0.0f;
    currentPitch = 60.0f;
    filterEnvelopeValue = 0.0f;
    filterEnvelopeAmount = 0.0f;
    vco.phaseMain = vco.phaseMinus1 = vco.phaseMinus2 = 0.0f;
    vco.frequency = vco.pulseOut = vco.sawOut = vco.subOut = vco.noiseOut = 0.0f;
    vco.saw.phase = 0.0f;
    for (auto* residuals : {vco.saw.residuals, vco.pulse.residuals, vco.subA.residuals, vco.subB.residuals})
        std::fill(residuals, residuals + OscPulse::blepLength, 0.0f);
    vco.noise.state1 = vco.noise.state2 = 0.0f;
}

void SynthVoice::setNoteOn(int newNote, int baseNote, bool newSlide, float newVelocity, bool newSlideAdsr)
{
    recoverFromFault();
    samplesSinceEnd = 0;
    // Keys outside 0..127 (a sequencer offset past the keyboard) get the processor's neutral record.
    mpeState =
        params.mpeProcessor != nullptr ? &params.mpeProcessor->getNoteState(baseNote) : &neutralExpression;

    // A glide back to a key still held arrives without a velocity of its own: it continues with
    // the velocity the voice already has instead of falling silent. A step of velocity 0 is a
    // real velocity (silent with full velocity-to-volume).
    if (!(newVelocity >= 0.0f))
        newVelocity = velocity;

    if (midiOut.enabled)
    {
        if (gateOn)
            addNoteEvent(midiOut, 0x80, note, 127);
        // A note-on with velocity 0 means note-off to every receiver, so the quietest note-on is 1.
        const int velocityByte = std::clamp(static_cast<int>(127.0f * std::min(newVelocity, 1.0f)), 1, 127);
        addNoteEvent(midiOut, 0x90, newNote, velocityByte);
    }

    const Expression e = readExpression();
    bool retrigger = true;
    if (ampEnvelope.state == Adsr::idle)
    {
        // Start the sub-oscillators in step with the main phase, unless one lies a whole main
        // cycle or more away from it.
        const float p = vco.phaseMain;
        if (std::fabs(p - 2.0f * vco.phaseMinus1) < 0.6f)
            vco.phaseMinus1 = p * 0.5f;
        if (std::fabs(p - 4.0f * vco.phaseMinus2) < 0.6f)
            vco.phaseMinus2 = p * 0.25f;
        bendSmoother.current = bendTarget(e);
        slideAdsr = false;
        slide = false;
        resetGain = true;
    }
    else if (slideAdsr && ampEnvelope.state < Adsr::release)
    {
        // Legato: the envelopes carry on. A voice already in its release starts a new attack,
        // whatever the earlier phrase asked for.
        retrigger = false;
    }

    if (retrigger)
    {
        ampEnvelope.startAttack();
        filterEnvelope.startAttack();
        velocity = newVelocity;
    }

    if (!slide)
        cutoffSmoother.current = cutoffTarget(e);

    notePitch = pitchForNote(newNote);
    const float retune = params.mtsActive ? retuningFor(newNote) : 0.0f;
    retuneSmoother.current = retune + e.noteBend;

    portamentoMode = params.portamentoMode;
    const bool fromRest = !gateOn && !slide;
    if (portamentoMode == 1 || (portamentoMode == 0 && fromRest))
    {
        portamento.current = static_cast<double>(notePitch + retune + e.noteBend);
        velocity = newVelocity;
    }
    else if (portamentoMode == 2 && fromRest)
    {
        velocity = newVelocity;
    }

    gateOn = true;
    note = newNote;
    lfoGateClosed = false;
    slide = newSlide;
    slideAdsr = newSlideAdsr;
}

void SynthVoice::releaseNote()
{
    if (gateOn && midiOut.enabled)
        addNoteEvent(midiOut, 0x80, note, 127);
    gateOn = false;
}

// --- one sample --------------------------------------------------------------------------------

// A sample's modulation: the envelope before the filter, glide and pitch, and what the oscillators
// take. Inlined into both ways a sample is rendered (at once, or in pieces around the filter), so
// that the two do the same operations.
__attribute__((always_inline)) inline SynthVoice::Stage SynthVoice::stepModulation(float& pitch,
                                                                                   float& oscillatorEnvelope)
{
    if (ampEnvelope.state == Adsr::idle || params.engineOff)
    {
        filterEnvelope.value = 0.0;
        filterEnvelopeValue = 0.0f;
        ++samplesSinceEnd;
        if (samplesSinceEnd >= tailLength)
            return Stage::silent;
        // Oscillators and filter keep moving for a while after the sound ended, so the next note
        // does not start from frozen states.
        pitch = notePitch;
        oscillatorEnvelope = 1.0f;
        return Stage::tail;
    }

    mpeState->step();
    expression = readExpression();
    sampleGate = (gateOn || sustainHeld) && !lfoGateClosed;
    sampleVcaEnvelope = params.vcaMode;

    if (!gateOn && filterEnvelope.state == Adsr::idle)
    {
        filterEnvelopeValue = 0.0f;
    }
    else
    {
        const float attack = params.adsrAttackSmoothed + 0.00017f;
        const float decay = decayFactor * params.adsrDecaySmoothed;
        const auto release = [this]() -> double
        { return params.adsrRelease + (sampleVcaEnvelope ? 0.00014f : 0.00028f); };
        filterEnvelopeValue = static_cast<float>(
            filterEnvelope.tick(sampleGate, attack, decay, params.adsrSustainSmoothed, release));
    }

    const float retune = params.mtsActive ? retuningFor(note) : 0.0f;
    const float target = retuneSmoother.process(retune + expression.noteBend) + notePitch;
    if (portamentoMode == 1)
        portamento.current = target;
    else
        portamento.process(target, params.portamentoIntensity, params.portamentoLinear);

    const float transposed = static_cast<float>(portamento.current) * pitchFactor + params.octaveTranspose;
    // The modulation wheel always adds sine vibrato, whatever the LFO waveform.
    currentPitch = static_cast<float>(static_cast<double>(transposed) +
                                      12.0 * static_cast<double>(params.modulationWheel.get()) *
                                          static_cast<double>(params.lfoSine) *
                                          static_cast<double>(params.benderModulation.get()));

    const float bend = bendSmoother.process(bendTarget(expression));
    pitch = (params.masterFineTune - 0.5f) + params.dcoLfoValue * params.lfoValue + currentPitch + bend +
            params.dcoRange;
    oscillatorEnvelope = filterEnvelopeValue;
    return Stage::sounding;
}

// A sample's amp envelope and gain, which do not wait for the filter. Inlined into both ways a
// sample is rendered, as stepModulation.
__attribute__((always_inline)) inline void SynthVoice::stepGains(double& amp, float& gain)
{
    const bool mpe = params.mpeEnabled;
    const float gainTime = mpe ? 800.0f : 4.0f;
    if (gainSmoother.time != gainTime)
    {
        gainSmoother.time = gainTime;
        gainSmoother.setSampleRate(gainSmoother.sampleRate);
    }
    const float source =
        mpe ? expression.pressure + (expression.timbre - expression.pressure) * crossfade2() : velocity;
    const float velocityVolume = params.velocityVolume;
    const float gainTarget = source * velocityVolume + (1.0f - velocityVolume);
    if (resetGain)
    {
        resetGain = false;
        gainSmoother.current = gainTarget;
    }

    const bool declick = params.adsrDeclick;
    const float margin = declick ? 0.0015f : 0.0f;
    ampEnvelope.quickRetrigger = !sampleVcaEnvelope || declick;
    if (sampleVcaEnvelope)
        amp = ampEnvelope.tick(sampleGate, 0.0001f + margin + attackFactor * params.adsrAttackSmoothed,
                               decayFactor * params.adsrDecaySmoothed, params.adsrSustainSmoothed,
                               [this, margin]() -> double { return 0.0001f + margin + params.adsrRelease; });
    else
        amp = ampEnvelope.tick(sampleGate, margin, decayFactor * params.adsrDecaySmoothed, 1.0,
                               margin * 0.5f + 0.00005f);

    gain = gainSmoother.process(gainTarget);
}

// The 0.02 offset lets the envelope's slow tail end in silence instead of a long fade.
static __attribute__((always_inline)) inline float voiceOutput(float filtered, float gain, double amp)
{
    return static_cast<float>(static_cast<double>(filtered * gain) * std::max(0.0, amp - 0.02));
}

SynthVoice::Stage SynthVoice::beginSample(float& filterInput, VoiceFilter::Controls& controls)
{
    filterInput = 0.0f;
    float pitch, oscillatorEnvelope;
    const Stage stage = stepModulation(pitch, oscillatorEnvelope);
    if (stage != Stage::silent)
    {
        vco.process(&filterInput, pitch, oscillatorEnvelope);
        filterControls(controls);
    }
    return stage;
}

void SynthVoice::finishSample(float filtered, float* left, float* right)
{
    const float s = dcBlocker.process(filtered);
    double amp;
    float gain;
    stepGains(amp, gain);
    const float out = voiceOutput(s, gain, amp);
    *left += out;
    *right += out;
}

// The pieces of beginSample and finishSample for a voice that renders alone.
void SynthVoice::beginAloneModulation(AloneSample& sample)
{
    sample.input = 0.0f;
    const Stage stage = stepModulation(sample.pitch, sample.oscillatorEnvelope);
    sample.filtered = stage != Stage::silent;
    sample.sounding = stage == Stage::sounding;
}

void SynthVoice::beginAloneOscillators(AloneSample& sample)
{
    if (sample.filtered)
        vco.process(&sample.input, sample.pitch, sample.oscillatorEnvelope);
}

void SynthVoice::beginAloneControls(AloneSample& sample)
{
    if (sample.filtered)
        filterControls(sample.controls);
}

void SynthVoice::finishGains(AloneSample& sample)
{
    if (sample.sounding)
        stepGains(sample.amp, sample.gain);
}

void SynthVoice::finishOutput(const AloneSample& sample, float filtered, float* left, float* right)
{
    if (!sample.sounding)
        return;
    const float out = voiceOutput(dcBlocker.process(filtered), sample.gain, sample.amp);
    *left += out;
    *right += out;
}

bool SynthVoice::process(float* left, float* right)
{
    float s;
    VoiceFilter::Controls controls;
    const Stage stage = beginSample(s, controls);
    if (stage != Stage::silent)
    {
        const float filtered = filter->process(s, controls);
        if (stage == Stage::sounding)
            finishSample(filtered, left, right);
    }
    return gateOn || sustainHeld;
}

void SynthVoice::processVoices(SynthVoice* const* voices, int count, float* left, float* right, bool* held,
                               FilterLanes::Residence* filterLanes)
{
    // A voice on its own has nothing to be gathered with.
    if (count == 1)
    {
        const bool voiceHeld = voices[0]->process(left, right);
        if (held != nullptr)
            held[0] = voiceHeld;
        return;
    }
    // Gathered in voice order and finished in voice order, so shared records are stepped and the
    // outputs summed exactly as one voice after another would.
    constexpr int chunk = 16;
    // Asked once: the answer is fixed when the library loads.
    static const VoiceFilter::LaneCode laneCode = VoiceFilter::fastestLaneCode();
    for (int first = 0; first < count; first += chunk)
    {
        const int n = std::min(chunk, count - first);
        SynthVoice* active[chunk];
        VoiceFilter* filters[chunk];
        float inputs[chunk];
        float outputs[chunk];
        // Left unset: beginSample fills every field of the slots it uses, and building sixteen
        // with their defaults every sample shows in the voice's cost.
        union ControlSlots
        {
            ControlSlots() {}
            VoiceFilter::Controls slot[chunk];
        } slots;
        VoiceFilter::Controls* const controls = slots.slot;
        Stage stages[chunk];
        int filtered = 0;
        for (int i = 0; i < n; ++i)
        {
            auto* voice = voices[first + i];
            const Stage stage = voice->beginSample(inputs[filtered], controls[filtered]);
            if (stage == Stage::silent)
                continue;
            active[filtered] = voice;
            filters[filtered] = voice->filter.get();
            stages[filtered] = stage;
            ++filtered;
        }
        VoiceFilter::processVoices(filters, inputs, controls, outputs, filtered, laneCode,
                                   first == 0 ? filterLanes : nullptr);
        for (int i = 0; i < filtered; ++i)
            if (stages[i] == Stage::sounding)
                active[i]->finishSample(outputs[i], left, right);
        if (held != nullptr)
            for (int i = 0; i < n; ++i)
                held[first + i] = voices[first + i]->gateOn || voices[first + i]->sustainHeld;
    }
}

void SynthVoice::filterControls(VoiceFilter::Controls& controls)
{
    const Expression& e = expression;
    const float base = cutoffSmoother.process(cutoffTarget(e));
    filterEnvelopeAmount = params.velocityEnvelope * velocity + params.filterEnvelopeValue;
    const float lfoAmount = params.filterModulation * params.lfoValue;

    controls.cutoff = (lfoAmount + base) + filterEnvelopeAmount * filterEnvelopeValue;
    controls.fmAmount =
        VoiceFilter::fmAmount(params.fmIntensitySmoothed, params.fmPulse, vco.pulseOut, params.fmSaw,
                              vco.sawOut, params.fmSubOsc, vco.subOut, params.fmNoise, vco.noiseOut);
    controls.pitch = currentPitch;
    controls.keyAmount = params.filterKeyboardSmoothed;
    controls.resonance = params.filterResonance;
    controls.volumeCorrection = params.filterVolumeCorrection;
    controls.twelveDb = params.filter12dB;
}

void SynthVoice::processFilter(float* sample)
{
    VoiceFilter::Controls controls;
    filterControls(controls);
    *sample = filter->process(*sample, controls);
}
