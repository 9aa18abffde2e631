#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/api/RateText.h"

#include <functional>

// The parameter registry as the engine sees it: it listens to every parameter, reads values back,
// publishes the two rate texts and clears the MIDI-learn map when asked to. The processor's registry
// implements it; the engine never learns what else the registry holds. Implementations are never
// deleted through this interface, hence the protected, non-virtual destructor.
class IEngineParameters
{
public:
    using ParameterVisitor =
        std::function<void(const juce::String& id, juce::AudioProcessorValueTreeState& tree)>;

    // Calls `visit` for every parameter id, in the registry's iteration order (the order in which the
    // engine registers and replays them), with the tree that holds the parameter.
    virtual void forEachParameter(const ParameterVisitor& visit) = 0;

    // Lookups (any thread, no allocation when ids are passed as existing juce::Strings).
    virtual float getValue(const juce::String& id) const = 0;
    virtual int getParameterIndex(const juce::String& id) const = 0;
    virtual juce::RangedAudioParameter* getParameterByIndex(int index) const = 0;

    // The value texts of "lforate" and "arpseqtempo", published lock-free by the engine.
    virtual RateText& getLfoRateText() = 0;
    virtual RateText& getArpSeqRateText() = 0;

    // Forgets every learned controller ("midilearndelete"); on whichever thread changes the value.
    virtual void clearMidiLearn() = 0;

protected:
    ~IEngineParameters() = default;
};
