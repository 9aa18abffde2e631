#pragma once

#include <cstdint>

// The processor's CLAP extension hooks. Neither deliverable has a CLAP client, so nothing calls
// these; the base keeps the default answers and the processor overrides the note-expression hook.
struct ClapNoteExpressionEvent
{
    static constexpr uint16_t typeNoteExpression = 4;
    static constexpr int32_t expressionTuning = 2;
    static constexpr int32_t expressionBrightness = 5;
    static constexpr int32_t expressionPressure = 6;

    uint16_t space = 0;
    uint16_t type = typeNoteExpression;
    int32_t expressionId = 0;
    int16_t key = -1;
    double value = 0.0;
};

class clap_juce_audio_processor_capabilities
{
public:
    virtual ~clap_juce_audio_processor_capabilities() = default;

    virtual bool supportsDirectEvent(uint16_t /*space*/, uint16_t /*type*/) { return false; }
    virtual void handleDirectEvent(const ClapNoteExpressionEvent& /*event*/, int /*sampleOffset*/) {}
};
