#pragma once

#include "engine/ArpSeqClock.h"
#include "engine/Arpeggiator.h"
#include "engine/AutoVoiceController.h"
#include "engine/LfoHandler.h"
#include "engine/ParamHelper.h"
#include "engine/Sequencer.h"
#include "engine/SequencerStepController.h"
#include "engine/SynthVoice.h"
#include "processor/api/MidiOutputProcessor.h"

#include <vector>

// One note event the arpeggiator or sequencer voices sent to the MIDI output, with its absolute
// sample position since the fixture was built.
struct PlayedNote
{
    bool on = false;
    int note = 0;
    int velocity = 0;
    long position = 0;
};

// The arpeggiator and sequencer side on its own: a parameter block, the MIDI output the voices
// write to, an LFO and the controller. Renders sample by sample as the engine does and collects
// the MIDI output with absolute positions.
struct ArpSeqFixture
{
    explicit ArpSeqFixture(float sampleRate = 44100.0f)
        : params(sampleRate), lfo(params, sampleRate), controller(&params, &lfo, sampleRate, midi)
    {
        params.tempoBpm = 120.0f;
        params.arpSeqShuffle = 0.0f;
        params.mainSyncMode = 0;
        params.adsrMode = 2;
        controller.getStepController().setNumberOfSteps(16);
        // The resets requested at construction, as the first sample of the engine carries them out.
        controller.getArpeggiator().performReset();
        controller.getSequencer().performReset();
        midi.buffer.clear();
    }

    // Free-running rate from the normalised "arpseqtempo" value, or one of the divisions.
    void setRate(float value, bool synced)
    {
        params.arpSeqSyncEnabled = synced;
        controller.setArpRate(value);
    }

    void press(int key)
    {
        controller.setNoteOn(key, 1.0f);
        collect();
    }
    void release(int key)
    {
        controller.setNoteOff(key);
        collect();
    }

    // Renders `samples` samples; with `audio` given, appends the left channel to it.
    void render(long samples, std::vector<float>* audio = nullptr)
    {
        for (long i = 0; i < samples; ++i)
        {
            float left = 0.0f, right = 0.0f;
            controller.process(&left, &right);
            if (audio != nullptr)
                audio->push_back(left);
            ++midi.samplePosition;
            // Keep the buffer small on long renders.
            if (midi.samplePosition >= 8192)
                collect();
        }
        collect();
    }

    // Moves the events of the MIDI output into `played`.
    void collect()
    {
        for (const auto metadata : midi.buffer)
        {
            const auto message = metadata.getMessage();
            if (message.isNoteOnOrOff())
                played.push_back({message.isNoteOn(), message.getNoteNumber(), (int)message.getVelocity(),
                                  now + metadata.samplePosition});
        }
        now += midi.samplePosition;
        midi.buffer.clear();
        midi.samplePosition = 0;
    }

    std::vector<PlayedNote> noteOns() const
    {
        std::vector<PlayedNote> result;
        for (const auto& n : played)
            if (n.on)
                result.push_back(n);
        return result;
    }

    std::vector<int> noteOnNumbers() const
    {
        std::vector<int> result;
        for (const auto& n : played)
            if (n.on)
                result.push_back(n.note);
        return result;
    }

    std::vector<long> noteOnPositions() const
    {
        std::vector<long> result;
        for (const auto& n : played)
            if (n.on)
                result.push_back(n.position);
        return result;
    }

    SequencerStep& step(int index) { return controller.getStepController().getStep(index); }
    ArpSeqClock& clock() { return controller.getClock(); }

    ParamHelper params;
    MidiOutputProcessor midi;
    LfoHandler lfo;
    AutoVoiceController controller;
    std::vector<PlayedNote> played;
    long now = 0;
};
