#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter lookup by id, as the MIDI processor base sees the registry. Implementations are never
// deleted through this interface, hence the protected, non-virtual destructor.
class ITreeStateWrapper
{
public:
    // The parameter registered under the id (exact case), or nullptr. Allocation-free when the id is
    // passed as an existing juce::String, so it may be called from the audio thread.
    virtual juce::RangedAudioParameter* getParameter(const juce::String& id) = 0;

protected:
    ~ITreeStateWrapper() = default;
};
