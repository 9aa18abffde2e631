#pragma once

#include <juce_core/juce_core.h>

#include "processor/api/PresetData.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

// The preset and state document's writer, on plain values: the processor fills the contents from
// its running state, the factory-bank generator from the bank's source, so that both write the one
// format. Needs nothing but juce_core.
namespace StateDocumentWriter
{
struct Step
{
    int noteOffset = 0;
    bool pause = false;
    bool slide = false;
    bool slideAdsr = false;
    float velocity = 0.5f;
    float length = 1.0f;
};

struct MpeSettings
{
    int masterPitchbendRange = 1;
    float crossfade1 = 1.0f;
    float crossfade2 = 0.0f;
    float rise = 0.1f;
    float fall = 0.1f;
    bool bipolarTimbre = true;
    float pressureScale = 1.0f;
};

inline constexpr double currentVersion = 3.0;
inline constexpr int numSteps = 96;
inline constexpr int numTuningEntries = 128;
inline constexpr int numMidiMapSlots = 256;

// Everything one document holds.
struct Contents
{
    // Of the metadata only author, description, bankKey ("soundbank") and tags are stored; empty
    // ones are left out, and the tags are written without repeats or empty entries.
    PresetData metadata;
    juce::String programPath;
    juce::String programName;
    juce::String programCategory;
    // Stored parameters by id with their normalised values, in document order.
    std::vector<std::pair<juce::String, float>> parameters;
    int numberOfSteps = 16;
    std::array<Step, numSteps> steps{};
    juce::String tuningName;
    // Semitones per MIDI note; the identity unless a tuning is loaded.
    std::array<float, numTuningEntries> tuning{};
    MpeSettings mpe;
    // MIDI controller -> parameter creation index, 0 for none.
    std::array<int, numMidiMapSlots> midiMap{};

    Contents();
};

// How a document holds the metadata texts (author, description, sound bank, tags).
enum class MetadataTexts
{
    // Each cut to SafeXml::maxTextLength, as every other text is: a document written so stays
    // within the reader's bounds whatever the texts hold.
    cut,
    // As long as they are, so that a preset from another tool is saved with what it was loaded
    // with; whether the document then stays within the reader's bounds is for the caller to check.
    whole
};

std::unique_ptr<juce::XmlElement> write(const Contents& contents,
                                        MetadataTexts metadataTexts = MetadataTexts::cut);
} // namespace StateDocumentWriter
