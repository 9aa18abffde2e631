#pragma once

#include "engine/ZarnMpeInterface.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class ParamHelper;
class LfoHandler;
class ManualVoiceController;
class AutoVoiceController;
struct MidiOutputProcessor;

// The engine's note router. A note-on goes to the arpeggiator/sequencer side while one of them is
// enabled (and neither step recording nor poly mode is on), else to the manual pool; a note-off
// goes to both sides. While the sequencer records, a manual note-on also writes a step.
//
// Note input normally arrives on the audio thread (the MIDI dispatch and the MPE input). Note-offs
// from any other thread (switching MPE on or off releases all 128 notes from the parameter
// listener or the MPE panel) are not applied there: they are collected in an atomic bit set and
// carried out by the audio thread at its next sample, so no voice or key list is touched by two
// threads. The audio thread is the one that renders the current block: a host may render
// consecutive blocks on different threads, so the processor marks it before the block's MIDI is
// dispatched (the constructing thread counts until the first block).
class VoiceController : public ZarnMpeInterface
{
public:
    VoiceController(float sampleRate, ParamHelper& params, LfoHandler& lfo, MidiOutputProcessor& midiOut);
    ~VoiceController() override;

    void setNoteOn(int channel, int note, float velocity) override;
    void setNoteOff(int note) override;
    bool isMono() override;
    // Switching MPE ends every note this way: one note-off per key would leave a key that the mono
    // pool holds twice (pressed on two channels) in its list, and the voice would glide back to it.
    void releaseAllNotes() override;

    void setSampleRate(float sampleRate);
    // True while the manual pool plays (and takes note-ons); false while the arpeggiator and
    // sequencer side does.
    bool manualSidePlays() const;
    // Audio thread, before the voices of an engine sample that something woke (and of every
    // sample while the arpeggiator and sequencer side plays): applies the note-offs requested
    // from other threads and marks the calling thread as the audio thread.
    void beginSample();
    // Called at the top of every block, before any of its MIDI is dispatched: the calling thread
    // becomes the audio thread, so the block's note-offs and note-ons act in buffer order.
    void markAudioThread();

    std::unique_ptr<ManualVoiceController> manualController;
    std::unique_ptr<AutoVoiceController> autoController;
    ParamHelper* paramHelper = nullptr;

private:
    void applyNoteOff(int note);
    void applyReleaseAll();
    bool isAudioThread() const;

    std::atomic<std::thread::id> audioThread{};
    std::atomic<uint64_t> pendingNoteOffs[2]{};
    std::atomic<bool> pendingReleaseAll{false};
};
