/*
 * Keeps the held keys, newest first, in a vector reserved at construction, and plays the front key
 * through the sequencer's own voice. addKey and removeKey maintain that list. triggerNextNote
 * releases the running note, then starts the key plus the step's offset unless the step is a rest.
 * performReset empties the list and clears the request flag.
 */
#include "engine/Sequencer.h"

#include "engine/ParamHelper.h"
#include "engine/SequencerStep.h"
#include "engine/SynthVoice.h"

#include <algorithm>

Sequencer::Sequencer(ParamHelper& params, float sampleRate, MidiOutputProcessor& midiOut)
    : paramHelper(params), voice(std::make_unique<SynthVoice>(sampleRate, params, 0, midiOut))
{
    // Room for every MIDI key, so that a note-on never allocates on the audio thread.
    notes.reserve(maxKeys);
}

Sequencer::~Sequencer() = default;

void Sequencer::setSampleRate(float sampleRate)
{
    voice->setSampleRate(sampleRate);
}

void Sequencer::addKey(int key) noexcept
{
    if (hold)
    {
        notes.clear();
        notes.push_back(key);
        newKey = true;
        return;
    }
    if (std::find(notes.begin(), notes.end(), key) != notes.end())
        return;
    // The list is reserved for maxKeys entries, so when it is full a new key is dropped instead of
    // letting insert reallocate on the audio thread.
    if (notes.size() >= notes.capacity())
        return;
    notes.insert(notes.begin(), key);
    newKey = true;
}

void Sequencer::removeKey(int key) noexcept
{
    const auto found = std::find(notes.begin(), notes.end(), key);
    if (found != notes.end())
        notes.erase(found);
}

bool Sequencer::triggerNextNote(const SequencerStep& step) noexcept
{
    if (notes.empty())
        return false;

    // Only the newest key plays. For example, key 60 with offset -12 sounds note 48, while 60 is
    // still passed on as the key.
    const int key = notes.front();
    const int note = key + step.noteoffset.load(std::memory_order_relaxed);
    voice->releaseNote();
    if (!step.pause.load(std::memory_order_relaxed))
    {
        // Envelope slide is refused right after a new key, so the first step played after a press
        // always retriggers the envelopes.
        const bool slideAdsr =
            (step.slideadsr.load(std::memory_order_relaxed) || paramHelper.adsrMode == 1) && !newKey;
        voice->setNoteOn(note, key, step.slide.load(std::memory_order_relaxed),
                         step.velocity.load(std::memory_order_relaxed), slideAdsr);
        // A rest skips this, so newKey stays set until a step actually plays.
        newKey = false;
    }
    return true;
}

void Sequencer::performReset() noexcept
{
    notes.clear();
    voice->releaseNote();
    resetRequested = false;
}
