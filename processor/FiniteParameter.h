#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

// A host parameter that keeps its last value when it is given one that is not a number (NaN or an
// infinity). Hosts hand automation values straight to setValue (the VST3 and VST2 clients both do),
// and JUCE's own float parameter would store such a value: every listener, the engine and the
// saved state would then carry it.
//
// The value lives here rather than in the base class, whose store only its own setValue may
// write; the base's get() and operator float are therefore not used for these parameters.
class FiniteParameter : public juce::AudioParameterFloat
{
public:
    FiniteParameter(const juce::ParameterID& id, const juce::String& name,
                    juce::NormalisableRange<float> range, float defaultValue,
                    const juce::AudioParameterFloatAttributes& attributes)
        : juce::AudioParameterFloat(id, name, range, defaultValue, attributes), value(defaultValue)
    {
    }

private:
    float getValue() const override { return convertTo0to1(value.load()); }

    void setValue(float newValue) override
    {
        if (std::isfinite(newValue))
            value = convertFrom0to1(newValue);
    }

    std::atomic<float> value;
};
