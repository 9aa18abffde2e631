#pragma once

#include <atomic>
#include <memory>
#include <vector>

class ParamHelper;
class SynthVoice;
struct MidiOutputProcessor;
struct SequencerStep;

// Plays the most recent held key through a voice of its own, transposed by each step's note
// offset. Audio thread only; other threads reach it through AutoVoiceController's requests.
class Sequencer
{
public:
    static constexpr int maxKeys = 128;

    Sequencer(ParamHelper& params, float sampleRate, MidiOutputProcessor& midiOut);
    ~Sequencer();

    void setSampleRate(float sampleRate);

    // A pressed key: with hold on it replaces the held key, otherwise it goes to the front
    // unless present. Never allocates.
    void addKey(int key) noexcept;
    void removeKey(int key) noexcept;

    // Plays one step; true when the step position must advance (also for a rest).
    bool triggerNextNote(const SequencerStep& step) noexcept;

    // The reset a request asks for: forgets all keys and releases the voice.
    void performReset() noexcept;

    SynthVoice& getVoice() noexcept { return *voice; }
    const std::vector<int>& getKeys() const noexcept { return notes; }

    ParamHelper& paramHelper;
    std::unique_ptr<SynthVoice> voice;
    // Held keys, most recent first (capacity reserved for every key).
    std::vector<int> notes;
    bool hold = false;
    // A key was added since the last step played.
    bool newKey = true;
    // Set from any thread; carried out by the audio thread on its next sample.
    std::atomic<bool> resetRequested{false};
};
