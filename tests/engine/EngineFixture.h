#pragma once

#include <gtest/gtest.h>

#include "engine/ManualVoiceController.h"
#include "engine/ParamHelper.h"
#include "engine/SynthEngine.h"
#include "engine/SynthVoice.h"
#include "engine/VoiceController.h"
#include "EngineParametersDouble.h"
#include "processor/api/MidiOutputProcessor.h"
#include "processor/api/ZarnConstants.h"

#include <vector>

namespace enginetest
{
// One engine on a stand-in for the parameter registry, with every parameter at its default as after
// start-up.
class EngineTest : public ::testing::Test
{
protected:
    EngineTest() { engine.attachToParameters(); }

    // Sets a parameter the way the editor or the host does (listeners run on this thread).
    void set(const juce::String& id, float plainValue)
    {
        auto* parameter = params.getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    }

    ParamHelper& helper() { return *engine.paramHelper; }
    ManualVoiceController& manual() { return *engine.voiceController->manualController; }
    VoiceController& notes() { return *engine.voiceController; }
    SynthVoice& voice(int index) { return manual().getVoice(index); }

    float render(int samples)
    {
        float last = 0.0f;
        for (int i = 0; i < samples; ++i)
        {
            float left = 0.0f, right = 0.0f;
            engine.process(&left, &right);
            last = left;
            ++midiOut.samplePosition;
        }
        return last;
    }

    // The note events the voices reported since the last call, as (status & 0xF0, note, velocity).
    struct NoteEvent
    {
        int type;
        int note;
        int velocity;
        bool operator==(const NoteEvent& o) const
        {
            return type == o.type && note == o.note && velocity == o.velocity;
        }
    };
    std::vector<NoteEvent> takeNoteEvents()
    {
        std::vector<NoteEvent> events;
        for (const auto metadata : midiOut.buffer)
        {
            const auto m = metadata.getMessage();
            events.push_back({m.getRawData()[0] & 0xF0, m.getNoteNumber(), m.getRawData()[2]});
        }
        midiOut.buffer.clear();
        midiOut.samplePosition = 0;
        return events;
    }

    EngineParametersDouble params;
    RecordingPresetSelector selector;
    MidiOutputProcessor midiOut;
    SynthEngine engine{44100.0f, params, selector, &RecordingPresetSelector::step, midiOut};
};

inline std::ostream& operator<<(std::ostream& os, const std::vector<int>& v)
{
    for (auto x : v)
        os << x << ' ';
    return os;
}
} // namespace enginetest
