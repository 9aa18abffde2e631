/*
 * Registers every parameter of the plug-in and keeps the current program's name, path, category
 * and metadata. The constructor builds the host tree first, then the no-host tree; each tree
 * constructor calls its layout function once, and every entry goes through setupParamOv. That
 * function records the parameter in the id, index and id-to-index maps and advances
 * parameterCount, so host parameters get indices 0..74 and the two wheels get 75 and 76. The
 * value-to-text functions in the anonymous namespace format a normalised value for display. The
 * program accessors copy their fields under programLock.
 */
#include "processor/Params.h"

#include "processor/FiniteParameter.h"
#include "processor/api/SafeXml.h"

#include <cmath>
#include <initializer_list>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Two decimal places, so 0.5 shows as "0.50".
juce::String twoDecimals(float value)
{
    return juce::String(value, 2);
}

juce::String plainText(float v, int)
{
    return twoDecimals(v);
}

// Shows 0..1 as 0..10: 0.35 shows as "3.50".
juce::String timesTenText(float v, int)
{
    return twoDecimals(v * 10.0f);
}

// Shows 0..1 as 0..12: 0.5 shows as "6.00".
juce::String timesTwelveText(float v, int)
{
    return twoDecimals(v * 12.0f);
}

// Maps 0..1 onto -1..1: 0.5 shows as "0.00" and 0.25 as "-0.50".
juce::String bipolarText(float v, int)
{
    return twoDecimals(2.0f * v - 1.0f);
}

// Entry floor(n * v + 0.5) of the list, where n is one less than the number of entries.
Params::ValueToText listText(std::initializer_list<const char*> entries)
{
    // The entries are converted once here, and the lambda holds its own copy of the list.
    juce::StringArray texts;
    for (auto* entry : entries)
        texts.add(juce::String::fromUTF8(entry));

    return [texts](float v, int) -> juce::String
    {
        const auto n = (float)(texts.size() - 1);
        // Octave Transpose's default of 0.6 with three entries: n = 2, floor(1.2 + 0.5) = 1, so it
        // shows "Normal". Dco Range's default of 0.3 with four entries: floor(0.9 + 0.5) = 1, so
        // it shows "8'".
        const auto index = (int)std::floor(n * v + 0.5f);
        // Guards against values outside 0..1, which would round past either end of the list, for
        // example v = 1.3 with three entries gives index 3.
        return juce::isPositiveAndBelow(index, texts.size()) ? texts[index] : juce::String("Unknown");
    };
}

juce::String vcaText(float v, int)
{
    // Rounds the value to the nearest mode, so values below 0.5 show "Gate" and 0.5 up to 1 show
    // "Envelope".
    switch ((int)std::floor(v + 0.5f))
    {
    case 0:
        return "Gate";
    case 1:
        return "Envelope";
    default:
        return "Unknown";
    }
}

juce::String stepsText(float v, int)
{
    // 96 steps over the range, and 0 is shown as 1: v = 0.5 shows "48", and v = 0.005 gives
    // floor(0.48) = 0 and shows "1".
    const auto steps = (int)std::floor(96.0f * v);
    return juce::String(steps == 0 ? 1 : steps);
}

Params::ValueToText rateText(std::shared_ptr<RateText> text)
{
    // Ignores the value and shows whatever text the RateText holds now. The moved-in shared_ptr
    // keeps that RateText alive for as long as the parameter keeps this function.
    return [text = std::move(text)](float, int) { return text->getText(); };
}
} // namespace

Params::Params(juce::AudioProcessor& processorToUse) : processor(processorToUse)
{
    // Must be built before the no-host tree, because its layout takes creation indices 0..74 and
    // the no-host layout's assertion expects the count to continue from 75. The undo manager
    // records this tree's value changes only.
    hostTree = std::make_unique<juce::AudioProcessorValueTreeState>(processor, &undoManager, "ZARN-Quendel-7",
                                                                    createParameterLayout());
    // The dummy processor must exist before the no-host tree, which attaches its parameters to it.
    audioProcessorDummy = std::make_unique<AudioProcessorDummy>();
    noHostTree = std::make_unique<juce::AudioProcessorValueTreeState>(
        *audioProcessorDummy, nullptr, "ZARN-Quendel-7 No Host", createParameterLayoutNoHost());
    midiLearnMap.clear();
    programName = "Startup";
    programPath = {};
}

Params::~Params()
{
    // The trees before the dummy processor that carries one of them.
    noHostTree.reset();
    hostTree.reset();
    audioProcessorDummy.reset();
}

Layout Params::createParameterLayout()
{
    Layout layout;
    // The minimum is fixed at 0, so every parameter ranges from 0 to its max.
    const auto ov = [&](const juce::String& id, const char* name, float max, float def, ValueToText text,
                        bool meta = false, bool automatable = true)
    { setupParamOv(layout, id, name, 0.0f, max, def, std::move(text), meta, automatable); };
    // The same as ov but with plainText as the display, which shows the raw value to two decimals.
    const auto plain = [&](const juce::String& id, const char* name, float max, float def, bool meta = false,
                           bool automatable = true)
    { setupParam(layout, id, name, 0.0f, max, def, meta, automatable); };

    // The order of these calls is the creation index order: paramModulation gets index 0 and
    // paramFilter12dB gets 74. Reordering them shifts what getParameterByIndex and
    // getParameterIndex return.
    ov(paramModulation, "modulation", 1.0f, 0.0f, timesTenText);
    ov(paramVolume, "Volume", 1.0f, 0.5f, timesTenText);
    ov(paramMasterFineTune, "Master Fine Tune", 1.0f, 0.5f, bipolarText);
    ov(paramOctaveTranspose, "Octave Transpose", 1.0f, 0.6f, listText({"Low", "Normal", "High"}));
    ov(paramPortamentoMode, "Portamento Mode", 1.0f, 0.6f, listText({"Auto", "Off", "On"}));
    ov(paramPortamentoIntensity, "Portamento Intensity", 1.0f, 0.0f, timesTenText);
    plain(paramMidiLearn, "Midi Learn", 1.0f, 0.0f);
    plain(paramMidiLearnDelete, "Midi Learn Delete", 1.0f, 0.0f);
    plain(paramPolymode, "Polymode", 1.0f, 0.0f);
    plain(paramPanic, "Panic", 1.0f, 0.0f);
    ov(paramLfoRate, "Lfo Rate", 1.0f, 0.5f, rateText(lfoRateTextHolder));
    ov(paramLfoWaveform, "Lfo Waveform", 1.0f, 0.0f, listText({"Triangle", "Rectangle", "Random", "Noise"}));
    plain(paramLfoTrigger, "Lfo Trigger", 1.0f, 0.0f);
    plain(paramLfoSync, "Lfo Sync", 1.0f, 0.0f);
    plain(paramLfoInverted, "Lfo Inverted", 1.0f, 0.0f);
    ov(paramDcoLfoValue, "Dco Lfo", 1.0f, 0.0f, timesTenText);
    ov(paramDcoPwmValue, "Dco PWM", 1.0f, 0.0f, timesTenText);
    ov(paramDcoPwmMode, "Dco PWM Mode", 1.0f, 0.0f, listText({"Envelope", "Manual", "LFO"}));
    ov(paramDcoRange, "Dco Range", 1.0f, 0.3f, listText({"16'", "8'", "4'", "2'"}));
    plain(paramDcoLfoValueSnap, "Dco Lfo Value Snap", 1.0f, 0.0f);
    ov(paramPulseVolume, "Pulse Volume", 1.0f, 0.0f, timesTenText);
    ov(paramSawVolume, "Saw Volume", 1.0f, 1.0f, timesTenText);
    ov(paramSubOscVolume, "Sub Osc Volume", 1.0f, 1.0f, timesTenText);
    ov(paramSubOscMode, "Sub Osc Mode", 1.0f, 0.0f, listText({"-2 Oct/50%PW", "-2 Octave", "-1 Octave"}));
    ov(paramNoiseVolume, "Noise Volume", 1.0f, 0.0f, timesTenText);
    plain(paramWhiteNoiseEnabled, "White Noise Enabled", 1.0f, 0.0f);
    ov(paramFilterCutoff, "Filter Cutoff", 1.0f, 1.0f, timesTenText);
    ov(paramFilterResonance, "Filter Resonance", 1.0f, 0.0f, timesTenText);
    ov(paramFilterEnvelopeValue, "Filter Envelope", 1.0f, 0.0f, timesTenText);
    ov(paramFilterModulationValue, "Filter Modulation", 1.0f, 0.0f, timesTenText);
    ov(paramFilterKeyboardValue, "Filter Keyboard", 1.0f, 1.0f, timesTenText);
    plain(paramFilterEnvelopeValueFullRange, "Filter Evnelope Full Range", 1.0f, 0.0f);
    plain(paramFilterVolumeCorrection, "Filter Volume Correction", 1.0f, 0.0f);
    ov(paramVcaMode, "Vca Mode", 1.0f, 0.0f, vcaText);
    ov(paramAdsrMode, "Adsr Mode", 1.0f, 1.0f, listText({"LFO", "Gate", "Gate + Trigger"}));
    ov(paramAdsrAttack, "Adsr Attack", 1.0f, 0.0f, timesTenText);
    ov(paramAdsrDecay, "Adsr Decay", 1.0f, 0.5f, timesTenText);
    ov(paramAdsrSustain, "Adsr Sustain", 1.0f, 0.0f, timesTenText);
    ov(paramAdsrRelease, "Adsr Release", 1.0f, 0.0f, timesTenText);
    ov(paramControlBenderFilter, "Bender Filter", 1.0f, 0.0f, timesTenText);
    ov(paramControlBenderDco, "Bender Dco", 1.0f, 0.0f, timesTwelveText);
    ov(paramControlBenderModulation, "Bender Modulation", 1.0f, 0.0f, timesTenText);
    ov(paramControlVelocityVolume, "Velocity Volume", 1.0f, 0.0f, timesTenText);
    ov(paramControlVelocityEnvelope, "Velocity Envelope", 1.0f, 0.0f, timesTenText);
    plain(paramArpSeqLock, "Arp / Seq Lock", 1.0f, 0.0f);
    plain(paramArpSeqHold, "Arp / Seq Hold", 1.0f, 0.0f);
    plain(paramArpSeqSyncEnabled, "Arp / Seq Sync Enabled", 1.0f, 1.0f);
    ov(paramArpSeqTempo, "Arp / Seq Tempo", 1.0f, 0.3f, rateText(arpSeqRateTextHolder));
    ov(paramArpSeqLength, "Arp / Seq Length", 1.0f, 1.0f / 6.0f, stepsText);
    // The sixth argument marks the parameter as meta; the preset up and down entries below also
    // pass false for automatable.
    plain(paramArpEnabled, "Arp Enabled", 1.0f, 0.0f, true);
    // A plain range of 0..6, so the normalised value that getValue returns is the plain value
    // divided by 6.
    plain(paramArpMode, "Arp Mode", 6.0f, 0.0f);
    plain(paramArpSeqSyncMode, "Unused!", 3.0f, 0.0f);
    plain(paramSeqEnabled, "Seq Enabled", 1.0f, 0.0f, true);
    plain(paramSeqRecord, "Seq Record", 1.0f, 0.0f);
    plain(paramPortamentoLinear, "Portamento Linear", 1.0f, 0.0f);
    plain(paramResetSeq, "Seq Reset", 1.0f, 0.0f);
    plain(paramMainSyncMode, "Main Sync Mode", 3.0f, 0.0f);
    plain(paramAdsrDeclick, "Adsr De-Click", 1.0f, 0.0f);
    plain(paramLoadSequencerPreset, "Load Sequencer Preset", 1.0f, 0.0f);
    plain(paramArpSeqShuffle, "Arp / Seq Suffle", 1.0f, 0.0f);
    plain(paramNoiseFloor, "Noise Floor", 1.0f, 0.0f);
    plain(paramFmPulse, "Fm Pulse", 1.0f, 0.0f, true);
    plain(paramFmSaw, "Fm Saw", 1.0f, 0.0f, true);
    plain(paramFmSubOsc, "Fm Sub Osc", 1.0f, 0.0f, true);
    plain(paramFmNoise, "Fm Noise", 1.0f, 0.0f, true);
    plain(paramFmIntensity, "Fm Intensity", 1.0f, 0.0f);
    plain(paramSeqPauseRecord, "Seq Pause Record", 1.0f, 0.0f);
    plain(paramEngineOff, "sound engine off", 1.0f, 0.0f);
    plain(paramPresetUp, "next preset", 1.0f, 0.0f, true, false);
    plain(paramPresetDown, "previous preset", 1.0f, 0.0f, true, false);
    plain(paramMidiLock, "midi lock", 1.0f, 0.0f);
    plain(paramMpeEnabled, "MPE enabled", 1.0f, 0.0f);
    plain(paramMtsEnabled, "MTS Microtuning Active", 1.0f, 0.0f);
    plain(paramDistortionAmount, "Distortion", 1.0f, 0.0f);
    plain(paramFilter12dB, "12 db Filter", 1.0f, 0.0f);

    // Checks that exactly 75 entries were registered above; release builds do not check.
    jassert(parameterCount == numHostParameters);
    return layout;
}

Layout Params::createParameterLayoutNoHost()
{
    Layout layout;
    // Meta and not automatable; its default of 0.5 shows as "0.00" through bipolarText.
    setupParamOv(layout, paramPitchWheel, "pitch wheel", 0.0f, 1.0f, 0.5f, bipolarText, true, false);
    setupParam(layout, paramModulationWheel, "modulation wheel", 0.0f, 1.0f, 0.0f, true, false);
    // Counting continues from the host layout, so the wheels get indices 75 and 76, and
    // numParameters must equal 77.
    jassert(parameterCount == numParameters);
    return layout;
}

void Params::setupParamOv(Layout& layout, const juce::String& id, const juce::String& name, float min,
                          float max, float defaultValue, ValueToText valueToText, bool meta, bool automatable)
{
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withStringFromValueFunction(std::move(valueToText))
                                .withMeta(meta)
                                .withAutomatable(automatable);

    // An interval of 0 and a skew of 1 make the range continuous and linear; every id is
    // registered with parameter ID version 1.
    auto parameter = std::make_unique<FiniteParameter>(
        juce::ParameterID{id, 1}, name, juce::NormalisableRange<float>(min, max, 0.0f, 1.0f, false),
        defaultValue, attributes);

    // The maps keep raw pointers taken before the unique_ptr moves into the layout; the tree or
    // processor that takes the layout owns the parameter.
    parameterMap.set(id, parameter.get());
    // The index used is the count before the increment.
    parameterIndexMap.set(parameterCount, parameter.get());
    indexById.set(id, parameterCount);
    ++parameterCount;

    layout.add(std::move(parameter));
}

void Params::setupParam(Layout& layout, const juce::String& id, const juce::String& name, float min,
                        float max, float defaultValue, bool meta, bool automatable)
{
    setupParamOv(layout, id, name, min, max, defaultValue, plainText, meta, automatable);
}

juce::RangedAudioParameter* Params::getParameter(const juce::String& id)
{
    // HashMap's operator[] yields a default value for an absent key, so an unknown id gives
    // nullptr.
    return parameterMap[id];
}

juce::RangedAudioParameter* Params::getParameterByIndex(int index) const
{
    return parameterIndexMap[index];
}

int Params::getParameterIndex(const juce::String& id) const
{
    // The contains check is needed because operator[] would give 0 for an unknown id, and 0 is a
    // real index (paramModulation).
    return indexById.contains(id) ? indexById[id] : -1;
}

void Params::forEachParameter(const ParameterVisitor& visit)
{
    for (juce::HashMap<juce::String, juce::RangedAudioParameter*>::Iterator it(parameterMap); it.next();)
    {
        const auto id = it.getKey();
        // Only the two wheels live on the no-host tree; every other id is reported with the host
        // tree. The visit order follows the hash map, not the creation order.
        const bool onNoHostTree = id == paramPitchWheel || id == paramModulationWheel;
        visit(id, onNoHostTree ? *noHostTree : *hostTree);
    }
}

float Params::getValue(const juce::String& id) const
{
    if (auto* parameter = parameterMap[id])
        return parameter->getValue();
    return 0.0f;
}

juce::String Params::getProgramName() const
{
    const juce::ScopedLock lock(programLock);
    return programName;
}

void Params::setProgramName(const juce::String& name)
{
    const juce::ScopedLock lock(programLock);
    programName = name;
    // A name set from anywhere else no longer counts as taken from the program's file.
    programNameFromFile = false;
}

void Params::setProgramNameFromFile(const juce::String& name)
{
    const juce::ScopedLock lock(programLock);
    programName = name;
    programNameFromFile = true;
}

juce::String Params::getProgramPath() const
{
    const juce::ScopedLock lock(programLock);
    return programPath;
}

void Params::setProgramPath(const juce::String& path)
{
    const juce::ScopedLock lock(programLock);
    programPath = path;
    programPathFromDocument = false;
    // The flag is recomputed against the name already held. For example, a path of
    // "/presets/Bass.xml" with the name "Bass" sets it, while a relative path always clears it.
    programNameFromFile =
        juce::File::isAbsolutePath(path) &&
        programName == SafeXml::readableText(juce::File(path).getFileNameWithoutExtension());
}

void Params::setProgramPathFromDocument(const juce::String& path)
{
    const juce::ScopedLock lock(programLock);
    programPath = path;
    programPathFromDocument = true;
    // A path read from a document never counts as the source of the current name.
    programNameFromFile = false;
}

bool Params::isProgramPathFromDocument() const
{
    const juce::ScopedLock lock(programLock);
    return programPathFromDocument;
}

bool Params::isProgramNameFromFile() const
{
    const juce::ScopedLock lock(programLock);
    return programNameFromFile;
}

juce::String Params::getProgramCategory() const
{
    const juce::ScopedLock lock(programLock);
    return programCategory;
}

void Params::setProgramCategory(const juce::String& category)
{
    const juce::ScopedLock lock(programLock);
    programCategory = category;
}

PresetData Params::getPresetData() const
{
    const juce::ScopedLock lock(programLock);
    return presetData;
}

void Params::setPresetData(const PresetData& data)
{
    const juce::ScopedLock lock(programLock);
    presetData = data;
}
