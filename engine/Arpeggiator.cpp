#include "engine/Arpeggiator.h"

#include "engine/ParamHelper.h"
#include "engine/SequencerStep.h"
#include "engine/SynthVoice.h"

#include <algorithm>
#include <functional>

Arpeggiator::Arpeggiator(ParamHelper& params, float sampleRate, MidiOutputProcessor& midiOut)
    : paramHelper(params), voice(std::make_unique<SynthVoice>(sampleRate, params, 0, midiOut))
{
    // Room for every MIDI key, so that a note-on never allocates on the audio thread.
    notes.reserve(maxKeys);
}

Arpeggiator::~Arpeggiator() = default;

void Arpeggiator::setSampleRate(float sampleRate)
{
    voice->setSampleRate(sampleRate);
}

void Arpeggiator::addKey(int key) noexcept
{
    if (std::find(notes.begin(), notes.end(), key) != notes.end())
        return;
    if (notes.size() >= notes.capacity())
        return;
    notes.insert(notes.begin(), key);
}

void Arpeggiator::removeKey(int key) noexcept
{
    const auto found = std::find(notes.begin(), notes.end(), key);
    if (found != notes.end())
        notes.erase(found);
}

void Arpeggiator::calculateSortedArpeggiatorNotes(bool keepHeld) noexcept
{
    if (!(keepHeld && hold))
    {
        rawCount = std::min((int)notes.size(), maxKeys);
        std::copy(notes.begin(), notes.begin() + rawCount, workNotes.begin());
    }

    const int n = rawCount;
    const auto first = workNotes.begin();
    const auto last = workNotes.begin() + n;
    switch (mode)
    {
    case 0:
    case 1:
    case 2:
        std::sort(first, last);
        break;
    case 3:
        std::sort(first, last, std::greater<int>());
        break;
    case 6:
        std::reverse(first, last);
        break;
    default:
        // 4 and 5 play the keys most recent first.
        break;
    }

    int count = n;
    if (mode == 1 && n >= 3)
    {
        // Down again without repeating the top and the bottom note.
        for (int i = n - 2; i >= 1; --i)
            workNotes[(size_t)count++] = workNotes[(size_t)i];
    }
    else if (mode == 2 && n >= 1)
    {
        // Down again with the top and the bottom note repeated.
        for (int i = n - 1; i >= 0; --i)
            workNotes[(size_t)count++] = workNotes[(size_t)i];
    }

    std::copy(workNotes.begin(), workNotes.begin() + count, sortedNotes.begin());
    sortedCount = count;
}

bool Arpeggiator::triggerNextNote(const SequencerStep& step) noexcept
{
    if (sortedCount <= 0)
    {
        position = 0;
        return false;
    }
    if (position >= sortedCount || position < 0)
        position = 0;

    if (step.pause.load(std::memory_order_relaxed))
    {
        voice->releaseNote();
        return true;
    }

    const int key = sortedNotes[(size_t)position];

    if (mode == 5)
    {
        randomSeed *= 16807u;
        const float r = (float)(randomSeed & 0x7fffffffu) * 4.656613e-10f;
        const int drawn = (int)((float)(sortedCount - 1) * r + 0.5f);
        position = drawn == position ? drawn + 1 : drawn;
    }
    else
    {
        ++position;
    }

    const float velocity = step.velocity.load(std::memory_order_relaxed);
    if (sortedCount >= 2)
    {
        const bool slideAdsr = step.slideadsr.load(std::memory_order_relaxed) || paramHelper.adsrMode == 1;
        voice->releaseNote();
        voice->setNoteOn(key, key, step.slide.load(std::memory_order_relaxed), velocity, slideAdsr);
        return true;
    }

    // A single key is held, not repeated, and does not advance the steps.
    const bool alreadyPlaying = (voice->gateOn || voice->sustainHeld) && voice->note == key;
    if (!alreadyPlaying)
        voice->setNoteOn(key, key, false, velocity, false);
    position = 1;
    return false;
}

void Arpeggiator::performReset() noexcept
{
    sortedCount = 0;
    // The held set goes too, so that a later order change cannot bring released keys back.
    rawCount = 0;
    notes.clear();
    voice->releaseNote();
    voice->sustainHeld = false;
    resetRequested = false;
}
