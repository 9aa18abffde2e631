#pragma once

class SynthEngine;
class ParamHelper;
class AutoVoiceController;
class SequencerStepController;

// What a change of each parameter does to the engine: one row per parameter id, naming what the
// new value sets. Ids without a row ("modulation", "loadsequencerpreset", "arpseqsyncmode") change
// nothing in the engine.
//
// The engine resolves each row to its parameter's index once, when it is built; a change then
// costs one index lookup and one call, with no text compared, copied or allocated, so the rows may
// run on the audio thread (automation) as on any other.
class EngineParameterTable
{
public:
    using Action = void (*)(SynthEngine& engine, float value);

    struct Row
    {
        const char* id;
        Action apply;
    };

    static const Row rows[];
    static const int numRows;

private:
    static ParamHelper& block(SynthEngine& engine);
    static AutoVoiceController& players(SynthEngine& engine);
    static SequencerStepController& steps(SynthEngine& engine);
    static void requestPresetStep(SynthEngine& engine, float value, int direction);
};
