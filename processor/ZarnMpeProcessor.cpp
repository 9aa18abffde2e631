#include "processor/ZarnMpeProcessor.h"

#include "engine/ZarnMpeInterface.h"

#include <algorithm>
#include <cmath>

namespace
{
// Legacy mode: every MIDI channel, the narrowest pitch-bend range (the dispatch handles bends then).
constexpr int legacyPitchbendRange = 1;
const juce::Range<int> allMidiChannels{1, 17};
} // namespace

ZarnMpeProcessor::ZarnMpeProcessor() : noteStates((size_t)numNoteStates, MpeNoteState(&mpeSettings))
{
    mpeInstrument.setListener(this);
    mpeInstrument.enableLegacyMode(legacyPitchbendRange, allMidiChannels);
    setSampleRate(44100.0f);
}

ZarnMpeProcessor::~ZarnMpeProcessor()
{
    mpeInstrument.setListener(nullptr);
}

//==============================================================================
float ZarnMpeProcessor::toUnsigned(const juce::MPEValue& value) noexcept
{
    return std::min(1.0f, (float)value.as14BitInt() * 6.103888e-05f);
}

float ZarnMpeProcessor::toSigned(const juce::MPEValue& value) noexcept
{
    const int v = value.as14BitInt();
    // Below the centre the 8192 steps map onto -1..0, above it the 8191 steps onto 0..1.
    const float signedValue =
        v < 8192 ? (float)v * (1.0f / 8192.0f) - 1.0f : (float)v * 0.00012208521f - 1.0001221f;
    return std::clamp(signedValue, -1.0f, 1.0f);
}

float ZarnMpeProcessor::applyPressureCurve(float p, float s) noexcept
{
    p = std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
    s = MpeSettings::clampFinite(s, 0.0f, 1.0f, 1.0f);

    if (s <= 0.5f)
        return 2.0f * p * ((0.5f - s) * p + s);

    const float inverse = 1.0f - p;
    return 2.0f * ((1.0f - s) * p + (1.0f - inverse * inverse) * (s - 0.5f));
}

//==============================================================================
void ZarnMpeProcessor::noteAdded(juce::MPENote newNote)
{
    if (mpeInstrument.isLegacyModeEnabled())
        return;

    const int key = newNote.initialNote;
    auto& state = getNoteState(key);

    // The times are given in units of two seconds.
    state.beginNote(mpeSettings.getRise() * 2000.0f, mpeSettings.getFall() * 2000.0f);
    notePitchbendChanged(newNote);
    noteTimbreChanged(newNote);
    notePressureChanged(newNote);
    state.endInitialisation();

    if (noteTarget != nullptr)
        noteTarget->setNoteOn(newNote.midiChannel, key, toUnsigned(newNote.noteOnVelocity));
}

void ZarnMpeProcessor::noteReleased(juce::MPENote finishedNote)
{
    if (mpeInstrument.isLegacyModeEnabled())
        return;

    const int key = finishedNote.initialNote;
    getNoteState(key).release();

    if (noteTarget != nullptr)
        noteTarget->setNoteOff(key);
}

void ZarnMpeProcessor::notePressureChanged(juce::MPENote changedNote)
{
    if (mpeInstrument.isLegacyModeEnabled())
        return;

    setMpePressure(changedNote.initialNote, toUnsigned(changedNote.pressure));
}

void ZarnMpeProcessor::noteTimbreChanged(juce::MPENote changedNote)
{
    if (mpeInstrument.isLegacyModeEnabled())
        return;

    setMpeTimbre(changedNote.initialNote, toSigned(changedNote.timbre));
}

void ZarnMpeProcessor::notePitchbendChanged(juce::MPENote changedNote)
{
    if (mpeInstrument.isLegacyModeEnabled())
        return;

    const int key = changedNote.initialNote;
    const auto zone = mpeInstrument.getZoneLayout().getLowerZone();

    // Only a member channel carries a per-note bend; notes on the master channel (or outside the
    // zone) follow the master bend alone.
    float noteBendSemitones = 0.0f;
    if (zone.isActive() && zone.isUsingChannelAsMemberChannel(changedNote.midiChannel))
    {
        noteBendSemitones = (float)zone.perNotePitchbendRange * toSigned(changedNote.pitchbend);
        setMpeNotePitchbend(key, noteBendSemitones);
    }

    // The tracker only gives the total bend; the master part is what remains, normalised by the
    // master range (a range of 0 counts as 1, so the division stays defined).
    float master = (float)(changedNote.totalPitchbendInSemitones - (double)noteBendSemitones) /
                   (float)std::max(1, zone.masterPitchbendRange);
    master = std::isfinite(master) ? std::clamp(master, -1.0f, 1.0f) : 0.0f;

    masterBend = master * 0.5f + 0.5f;
    setMpeMasterPitchbend(key, master);
}

//==============================================================================
void ZarnMpeProcessor::setMpePressure(int note, float value)
{
    if (mpeInstrument.isLegacyModeEnabled())
        return;

    getNoteState(note).setPressureTarget(applyPressureCurve(value, mpeSettings.getPressureScale()));
}

void ZarnMpeProcessor::setMpeNotePitchbend(int note, float value)
{
    if (mpeInstrument.isLegacyModeEnabled())
        return;

    getNoteState(note).setNoteBendTarget(value);
}

void ZarnMpeProcessor::setMpeMasterPitchbend(int note, float value)
{
    getNoteState(note).setMasterPitchbend(value);
}

void ZarnMpeProcessor::setMpeTimbre(int note, float value)
{
    if (mpeInstrument.isLegacyModeEnabled())
        return;

    float timbre = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    if (!mpeSettings.isBipolarTimbre())
        timbre = timbre * 0.5f + 0.5f;

    getNoteState(note).setTimbreTarget(timbre);
}

//==============================================================================
void ZarnMpeProcessor::parameterChanged(const juce::String& parameterID, float newValue)
{
    if (parameterID.containsIgnoreCase("mpe"))
    {
        if (newValue >= 0.5f)
            setZone(mpeSettings.getMasterPitchbendRange());
        else
            setLegacyMode();
        return;
    }

    // "controlbenderdco": the knob's 0..1 in whole semitones.
    const float value = std::isfinite(newValue) ? std::clamp(newValue, 0.0f, 1.0f) : 0.0f;
    const int range = std::clamp((int)std::floor(value * mpeSettings.getPitchbendRangeSteps() + 0.5f), 0,
                                 MpeSettings::maxMasterPitchbendRange);
    mpeSettings.masterPitchbendRange = range;

    if (isMpeEnabled())
        setZone(range);
}

void ZarnMpeProcessor::setZone(int masterPitchbendRange)
{
    mpeRequested.store(true, std::memory_order_release);
    requestZoneChange(std::clamp(masterPitchbendRange, 0, MpeSettings::maxMasterPitchbendRange));
}

void ZarnMpeProcessor::setLegacyMode()
{
    mpeRequested.store(false, std::memory_order_release);
    requestZoneChange(legacyRequest);
}

void ZarnMpeProcessor::requestZoneChange(int request) noexcept
{
    // The latest request wins; requests that meet before the audio thread runs fold into one
    // change, which releases every note just the same.
    pendingZoneRequest.store(request, std::memory_order_release);
    if (wakeOnRequest != nullptr)
        wakeOnRequest->store(true, std::memory_order_release);
}

void ZarnMpeProcessor::applyPendingChange() noexcept
{
    const int request = pendingZoneRequest.exchange(noRequest, std::memory_order_acq_rel);
    if (request == noRequest)
        return;

    // Both calls first release the tracker's notes (with MPE still on, our listener ends them on
    // the note target), then switch the mode.
    if (request == legacyRequest)
    {
        // Already in legacy mode the tracker keeps its notes; they are released all the same, so
        // that no note tracked before the switch outlives it.
        mpeInstrument.releaseAllNotes();
        mpeInstrument.enableLegacyMode(legacyPitchbendRange, allMidiChannels);
    }
    else
    {
        juce::MPEZoneLayout layout;
        layout.setLowerZone(numMemberChannels, perNotePitchbendRange, request);
        mpeInstrument.setZoneLayout(layout);
    }

    // Notes started on the ordinary path (or held by the arpeggiator) end as well.
    releaseAllTargetNotes();
}

void ZarnMpeProcessor::releaseAllTargetNotes() noexcept
{
    if (noteTarget != nullptr)
        noteTarget->releaseAllNotes();
}

//==============================================================================
void ZarnMpeProcessor::setSampleRate(float rate) noexcept
{
    for (auto& state : noteStates)
        state.setSampleRate(rate);
}
