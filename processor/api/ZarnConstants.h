#pragma once

#include <juce_core/juce_core.h>

// The texts that name things across the whole plug-in: parameter ids (also the attribute names of
// the preset document, so they are part of the stored format), settings keys, preset-metadata
// attribute names, the preset file extension and the sequencer's note-name table.
//
// Every constant is an inline juce::String built from a plain literal. An inline variable is
// initialised before every static object that a translation unit including this header defines after
// the include, so static tables elsewhere may use these constants at load time without an
// initialisation-order problem. They are never modified, so any thread may read them; pass them on by
// const reference, because the audio thread must not copy a juce::String.

//==============================================================================
// Preset metadata attribute names (root element of a preset document).
inline const juce::String AuthorXmlName{"author"};
inline const juce::String SoundbankXmlName{"soundbank"};
inline const juce::String TagsXmlName{"tags"};
inline const juce::String DescriptionXmlName{"description"};

//==============================================================================
// How many parameters the registry holds (host and no-host together).
inline constexpr int numParameterIds = 77;

// Parameter ids, compared with exact case. Note the stored spelling "adsrdecklick".
inline const juce::String paramModulation{"modulation"};
inline const juce::String paramVolume{"volume"};
inline const juce::String paramMasterFineTune{"masterfinetune"};
inline const juce::String paramOctaveTranspose{"octavetranspose"};
inline const juce::String paramPortamentoMode{"portamentomode"};
inline const juce::String paramPortamentoIntensity{"portamentointensity"};
inline const juce::String paramMidiLearn{"midilearn"};
inline const juce::String paramMidiLearnDelete{"midilearndelete"};
inline const juce::String paramMidiLock{"midilock"};
inline const juce::String paramPolymode{"polymode"};
inline const juce::String paramPanic{"panic"};
inline const juce::String paramLfoRate{"lforate"};
inline const juce::String paramLfoWaveform{"lfowaveform"};
inline const juce::String paramLfoTrigger{"lfotrigger"};
inline const juce::String paramLfoSync{"lfosync"};
inline const juce::String paramLfoInverted{"lfoinverted"};
inline const juce::String paramDcoLfoValue{"dcolfovalue"};
inline const juce::String paramDcoPwmValue{"dcopwmvalue"};
inline const juce::String paramDcoPwmMode{"dcopwmmode"};
inline const juce::String paramDcoRange{"dcorange"};
inline const juce::String paramDcoLfoValueSnap{"dcolfovaluesnap"};
inline const juce::String paramPulseVolume{"pulsevolume"};
inline const juce::String paramSawVolume{"sawvolume"};
inline const juce::String paramSubOscVolume{"suboscvolume"};
inline const juce::String paramSubOscMode{"suboscmode"};
inline const juce::String paramNoiseVolume{"noisevolume"};
inline const juce::String paramWhiteNoiseEnabled{"whitenoiseenabled"};
inline const juce::String paramFilterCutoff{"filtercutoff"};
inline const juce::String paramFilterResonance{"filterresonance"};
inline const juce::String paramFilterEnvelopeValue{"filterenvelopevalue"};
inline const juce::String paramFilterModulationValue{"filtermodulationvalue"};
inline const juce::String paramFilterKeyboardValue{"filterkeyboardvalue"};
inline const juce::String paramFilterEnvelopeValueFullRange{"filterenvelopevaluefullrange"};
inline const juce::String paramFilterVolumeCorrection{"filtervolumecorrection"};
inline const juce::String paramVcaMode{"vcamode"};
inline const juce::String paramAdsrMode{"adsrmode"};
inline const juce::String paramAdsrAttack{"adsrattack"};
inline const juce::String paramAdsrDecay{"adsrdecay"};
inline const juce::String paramAdsrSustain{"adsrsustain"};
inline const juce::String paramAdsrRelease{"adsrrelease"};
inline const juce::String paramControlBenderFilter{"controlbenderfilter"};
inline const juce::String paramControlBenderDco{"controlbenderdco"};
inline const juce::String paramControlBenderModulation{"controlbendermodulation"};
inline const juce::String paramControlVelocityVolume{"controlvelocityvolume"};
inline const juce::String paramControlVelocityEnvelope{"controlvelocityenvelope"};
inline const juce::String paramArpSeqLock{"arpseqlock"};
inline const juce::String paramArpSeqHold{"arpseqhold"};
inline const juce::String paramArpSeqSyncEnabled{"arpseqsyncenabled"};
inline const juce::String paramArpSeqTempo{"arpseqtempo"};
inline const juce::String paramArpSeqLength{"arpseqlength"};
inline const juce::String paramArpEnabled{"arpenabled"};
inline const juce::String paramArpMode{"arpmode"};
inline const juce::String paramArpSeqSyncMode{"arpseqsyncmode"};
inline const juce::String paramSeqEnabled{"seqenabled"};
inline const juce::String paramSeqRecord{"seqrecord"};
inline const juce::String paramPortamentoLinear{"portamentolinear"};
inline const juce::String paramResetSeq{"resetseq"};
inline const juce::String paramMainSyncMode{"mainsyncmode"};
inline const juce::String paramAdsrDeclick{"adsrdecklick"};
inline const juce::String paramLoadSequencerPreset{"loadsequencerpreset"};
inline const juce::String paramArpSeqShuffle{"arpseqshuffle"};
inline const juce::String paramNoiseFloor{"noisefloor"};
inline const juce::String paramFmPulse{"fmpulse"};
inline const juce::String paramFmSaw{"fmsaw"};
inline const juce::String paramFmSubOsc{"fmsubosc"};
inline const juce::String paramFmNoise{"fmnoise"};
inline const juce::String paramFmIntensity{"fmintensity"};
inline const juce::String paramSeqPauseRecord{"seqpauserecord"};
inline const juce::String paramEngineOff{"engineoff"};
inline const juce::String paramPresetUp{"presetup"};
inline const juce::String paramPresetDown{"presetdown"};
inline const juce::String paramPitchWheel{"pitchwheel"};
inline const juce::String paramModulationWheel{"modulationwheel"};
inline const juce::String paramMpeEnabled{"mpeEnabled"};
inline const juce::String paramMtsEnabled{"mtsEnabled"};
inline const juce::String paramDistortionAmount{"distortionamount"};
inline const juce::String paramFilter12dB{"filter12db"};

//==============================================================================
// Settings keys (the settings file ignores the case of key names).
inline const juce::String midiProgramChangeDisabledProperty{"midiprogramchangedisabled"};
inline const juce::String midiOutputDisabledProperty{"midioutputdisabled"};
inline const juce::String backgroundColourTypeProperty{"backgroundColourType"};
inline const juce::String keyboardVisibleProperty{"keyboardvisible"};
inline const juce::String tuningDirectoryProperty{"tuningDirectory"};
inline const juce::String browserScaleProperty{"BrowserScale"};

//==============================================================================
// Preset files. The extension carries no dot.
inline const juce::String presetFileNameExtension{"quendel"};
inline const juce::String defaultPresetName{"Default.quendel"};

//==============================================================================
// Note names for the sequencer display: 17 octaves from "C-5" to "B11", sharps only. Entry 60 ("C0")
// names a step's note offset 0.
inline constexpr int midiNoteMapSize = 204;
inline constexpr int midiNoteMapOffsetZero = 60;

// clang-format off
inline const juce::String midiNoteMap[midiNoteMapSize] = {
    "C-5", "C#-5", "D-5", "D#-5", "E-5", "F-5", "F#-5", "G-5", "G#-5", "A-5", "A#-5", "B-5",
    "C-4", "C#-4", "D-4", "D#-4", "E-4", "F-4", "F#-4", "G-4", "G#-4", "A-4", "A#-4", "B-4",
    "C-3", "C#-3", "D-3", "D#-3", "E-3", "F-3", "F#-3", "G-3", "G#-3", "A-3", "A#-3", "B-3",
    "C-2", "C#-2", "D-2", "D#-2", "E-2", "F-2", "F#-2", "G-2", "G#-2", "A-2", "A#-2", "B-2",
    "C-1", "C#-1", "D-1", "D#-1", "E-1", "F-1", "F#-1", "G-1", "G#-1", "A-1", "A#-1", "B-1",
    "C0", "C#0", "D0", "D#0", "E0", "F0", "F#0", "G0", "G#0", "A0", "A#0", "B0",
    "C1", "C#1", "D1", "D#1", "E1", "F1", "F#1", "G1", "G#1", "A1", "A#1", "B1",
    "C2", "C#2", "D2", "D#2", "E2", "F2", "F#2", "G2", "G#2", "A2", "A#2", "B2",
    "C3", "C#3", "D3", "D#3", "E3", "F3", "F#3", "G3", "G#3", "A3", "A#3", "B3",
    "C4", "C#4", "D4", "D#4", "E4", "F4", "F#4", "G4", "G#4", "A4", "A#4", "B4",
    "C5", "C#5", "D5", "D#5", "E5", "F5", "F#5", "G5", "G#5", "A5", "A#5", "B5",
    "C6", "C#6", "D6", "D#6", "E6", "F6", "F#6", "G6", "G#6", "A6", "A#6", "B6",
    "C7", "C#7", "D7", "D#7", "E7", "F7", "F#7", "G7", "G#7", "A7", "A#7", "B7",
    "C8", "C#8", "D8", "D#8", "E8", "F8", "F#8", "G8", "G#8", "A8", "A#8", "B8",
    "C9", "C#9", "D9", "D#9", "E9", "F9", "F#9", "G9", "G#9", "A9", "A#9", "B9",
    "C10", "C#10", "D10", "D#10", "E10", "F10", "F#10", "G10", "G#10", "A10", "A#10", "B10",
    "C11", "C#11", "D11", "D#11", "E11", "F11", "F#11", "G11", "G#11", "A11", "A#11", "B11",
};
// clang-format on

// The name shown for a sequencer step's note offset: the offset is clamped to -60..127 first.
const juce::String& getNoteNameForOffset(int noteOffset) noexcept;
