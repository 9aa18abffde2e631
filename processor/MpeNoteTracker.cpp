/*
 * Tracks the notes sounding under an MPE zone layout, or under legacy mode's channel range, and
 * reports each change to the listener. processNextMidiEvent sorts each message into note, pedal,
 * expression or reset handlers. These update the notes array, kept oldest first so that a backward
 * scan finds a channel's newest note, and per-channel arrays of last values, LSBs and sustain
 * flags indexed by channel minus one. Master-channel expression reaches every note of its zone;
 * member-channel expression reaches only the channel's newest held note.
 */
#include "processor/MpeNoteTracker.h"

#include <algorithm>

namespace
{
// A controller value is at most 127, so 0xff marks a channel that has sent no pressure or timbre
// LSB yet.
constexpr juce::uint8 noLsbReceived = 0xff;
// The note-off velocity of a note that ends without a note-off of its own (retrigger, all notes
// off, mode change), the framework's choice of a reasonable number.
const juce::MPEValue impliedNoteOffVelocity = juce::MPEValue::from7BitInt(64);
} // namespace

MpeNoteTracker::MpeNoteTracker() noexcept
{
    // A new channel reads as no pressure, centred bend and centred timbre.
    lastValuesReceived[(size_t)Dimension::pitchbend].fill(juce::MPEValue::centreValue());
    lastValuesReceived[(size_t)Dimension::pressure].fill(juce::MPEValue::minValue());
    lastValuesReceived[(size_t)Dimension::timbre].fill(juce::MPEValue::centreValue());
    // Until an LSB arrives, the pressure and timbre MSBs are read as 7-bit values.
    lastPressureLsbReceived.fill(noLsbReceived);
    lastTimbreLsbReceived.fill(noLsbReceived);
}

//==============================================================================
void MpeNoteTracker::setZoneLayout(const juce::MPEZoneLayout& newLayout) noexcept
{
    // Every note is released, even when the layout is unchanged, and legacy mode ends. The
    // listener hears of the layout only when it differs.
    releaseAllNotes();
    legacyMode.isEnabled = false;

    if (zoneLayout != newLayout)
    {
        zoneLayout = newLayout;
        if (listener != nullptr)
            listener->zoneLayoutChanged();
    }
}

void MpeNoteTracker::enableLegacyMode(int pitchbendRange, juce::Range<int> channelRange) noexcept
{
    // A call while legacy mode is on changes neither the bend range nor the channel range; only
    // setZoneLayout ends it.
    if (legacyMode.isEnabled)
        return;

    releaseAllNotes();

    legacyMode.isEnabled = true;
    legacyMode.pitchbendRange = pitchbendRange;
    legacyMode.channelRange = channelRange;

    // The zones are cleared while legacy mode rules, and the listener is told each time legacy
    // mode is entered.
    zoneLayout.clearAllZones();
    if (listener != nullptr)
        listener->zoneLayoutChanged();
}

//==============================================================================
void MpeNoteTracker::processNextMidiEvent(const juce::MidiMessage& message) noexcept
{
    // Zone-layout and pitch-bend-range RPNs first, so that the rest of the message is read in the
    // layout it sets.
    zoneLayout.processNextMidiEvent(message);

    // Runs 1 to 16 for a channel message; the handlers index their per-channel arrays with it
    // minus one.
    const int channel = message.getChannel();

    // isNoteOn(true) also matches a note-on of velocity 0, which therefore never reaches the
    // isNoteOff(false) test.
    if (message.isNoteOn(true))
    {
        // A note-on of velocity 0 is a note-off whose velocity is not known; MPE reads it as 64.
        if (message.getVelocity() == 0)
            noteOff(channel, message.getNoteNumber(), impliedNoteOffVelocity);
        else
            noteOn(channel, message.getNoteNumber(), juce::MPEValue::from7BitInt(message.getVelocity()));
    }
    else if (message.isNoteOff(false))
    {
        noteOff(channel, message.getNoteNumber(), juce::MPEValue::from7BitInt(message.getVelocity()));
    }
    else if (message.isResetAllControllers() || message.isAllNotesOff())
    {
        // All notes off is handled as reset all controllers: both release notes, and neither
        // resets a stored expression value.
        resetAllControllers(channel);
    }
    else if (message.isPitchWheel())
    {
        updateDimension(channel, Dimension::pitchbend,
                        juce::MPEValue::from14BitInt(message.getPitchWheelValue()));
    }
    else if (message.isChannelPressure())
    {
        updateDimension(channel, Dimension::pressure,
                        juce::MPEValue::from7BitInt(message.getChannelPressureValue()));
    }
    else if (message.isController())
    {
        const int value = message.getControllerValue();
        // CC 70 and 74 carry pressure and timbre. CC 102 and 106 carry their LSBs, which are only
        // stored and take effect with the next MSB.
        switch (message.getControllerNumber())
        {
        case 64:
            handleSustainOrSostenuto(channel, message.isSustainPedalOn(), false);
            break;
        case 66:
            handleSustainOrSostenuto(channel, message.isSostenutoPedalOn(), true);
            break;
        case 70:
            handlePressureMsb(channel, value);
            break;
        case 74:
            handleTimbreMsb(channel, value);
            break;
        case 102:
            // An LSB is kept until another replaces it, so it combines with every later MSB on the
            // channel.
            lastPressureLsbReceived[(size_t)(channel - 1)] = (juce::uint8)value;
            break;
        case 106:
            lastTimbreLsbReceived[(size_t)(channel - 1)] = (juce::uint8)value;
            break;
        default:
            break;
        }
    }
    else if (message.isAftertouch())
    {
        // Poly aftertouch counts on a master channel only (member channels carry channel pressure).
        if (isMasterChannel(channel))
            polyAftertouch(channel, message.getNoteNumber(),
                           juce::MPEValue::from7BitInt(message.getAfterTouchValue()));
    }
}

//==============================================================================
void MpeNoteTracker::noteOn(int midiChannel, int midiNoteNumber, juce::MPEValue velocity) noexcept
{
    // Notes on a channel outside every zone, or outside the legacy range, are ignored.
    if (!isUsingChannel(midiChannel))
        return;

    // The note's expression starts from the channel's last values. On a channel under sustain, the
    // note starts as held by the pedal.
    juce::MPENote newNote(midiChannel, midiNoteNumber, velocity,
                          getInitialValueForNewNote(midiChannel, Dimension::pitchbend),
                          getInitialValueForNewNote(midiChannel, Dimension::pressure),
                          getInitialValueForNewNote(midiChannel, Dimension::timbre),
                          isChannelSustained[(size_t)(midiChannel - 1)] ? juce::MPENote::keyDownAndSustained
                                                                        : juce::MPENote::keyDown);
    // The framework leaves the total undefined for a note outside every active zone (a master
    // channel whose zone has no member channels takes notes all the same); here it is no bend.
    newNote.totalPitchbendInSemitones = 0.0;
    updateNoteTotalPitchbend(newNote);

    // A second note-on for a key still tracked on this channel retriggers it.
    const int playing = findNote(midiChannel, midiNoteNumber);
    if (playing >= 0)
        releaseNoteAt(playing);

    // Appended after any retriggered note is removed, so the array stays oldest first.
    addNote(newNote);
    if (listener != nullptr)
        listener->noteAdded(newNote);
}

void MpeNoteTracker::noteOff(int midiChannel, int midiNoteNumber, juce::MPEValue velocity) noexcept
{
    if (numNotes == 0 || !isUsingChannel(midiChannel))
        return;

    // A note-off for a key not tracked on the channel changes nothing.
    const int index = findNote(midiChannel, midiNoteNumber);
    if (index < 0)
        return;

    auto& note = notes[(size_t)index];
    // Under sustain the note stays as sustained. Otherwise it is off, and reportKeyState removes
    // it.
    note.keyState =
        note.keyState == juce::MPENote::keyDownAndSustained ? juce::MPENote::sustained : juce::MPENote::off;
    note.noteOffVelocity = velocity;

    // The last key let go on a member channel: its expression starts afresh for the next note.
    if (!legacyMode.isEnabled && findLastNotePlayed(midiChannel) < 0)
    {
        lastValueReceived(Dimension::pressure, midiChannel) = juce::MPEValue::minValue();
        lastValueReceived(Dimension::pitchbend, midiChannel) = juce::MPEValue::centreValue();
        lastValueReceived(Dimension::timbre, midiChannel) = juce::MPEValue::centreValue();
    }

    reportKeyState(index);
}

void MpeNoteTracker::resetAllControllers(int midiChannel) noexcept
{
    // With MPE on it is a zone's message, on its master channel; in legacy mode a channel's own.
    if (legacyMode.isEnabled && legacyMode.channelRange.contains(midiChannel))
    {
        // Runs backward because each release removes a note and shifts the later ones down; the
        // indices not yet visited stay valid.
        for (int i = numNotes; --i >= 0;)
            if (notes[(size_t)i].midiChannel == midiChannel)
                releaseNoteAt(i);
    }
    else if (isMasterChannel(midiChannel))
    {
        // Channel 1 is the lower zone's master; any other master channel belongs to the upper
        // zone.
        const auto zone = midiChannel == 1 ? zoneLayout.getLowerZone() : zoneLayout.getUpperZone();

        for (int i = numNotes; --i >= 0;)
            if (zone.isUsing(notes[(size_t)i].midiChannel))
                releaseNoteAt(i);
    }
}

void MpeNoteTracker::releaseAllNotes() noexcept
{
    // Each note is reported released with the implied velocity. The array is then emptied at once
    // rather than shifted note by note.
    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[(size_t)i];
        note.keyState = juce::MPENote::off;
        note.noteOffVelocity = impliedNoteOffVelocity;
        if (listener != nullptr)
            listener->noteReleased(note);
    }

    numNotes = 0;
}

void MpeNoteTracker::reportKeyState(int index) noexcept
{
    const auto& note = notes[(size_t)index];
    // A note that is off is reported and removed. Any other key state is reported as a change, and
    // the note stays.
    if (note.keyState == juce::MPENote::off)
    {
        if (listener != nullptr)
            listener->noteReleased(note);
        removeNote(index);
    }
    else if (listener != nullptr)
    {
        listener->noteKeyStateChanged(note);
    }
}

void MpeNoteTracker::releaseNoteAt(int index) noexcept
{
    // Ends the note whatever its key state or pedal, as a retrigger, a reset or a full array
    // requires.
    auto& note = notes[(size_t)index];
    note.keyState = juce::MPENote::off;
    note.noteOffVelocity = impliedNoteOffVelocity;
    if (listener != nullptr)
        listener->noteReleased(note);
    removeNote(index);
}

//==============================================================================
void MpeNoteTracker::polyAftertouch(int midiChannel, int midiNoteNumber, juce::MPEValue value) noexcept
{
    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[(size_t)i];

        // Only notes played on the master channel itself match, and an unchanged pressure sends
        // nothing.
        if (note.midiChannel == midiChannel && note.initialNote == midiNoteNumber && note.pressure != value)
        {
            note.pressure = value;
            notifyDimensionChanged(note, Dimension::pressure);
        }
    }
}

void MpeNoteTracker::handlePressureMsb(int midiChannel, int value) noexcept
{
    const auto lsb = lastPressureLsbReceived[(size_t)(midiChannel - 1)];
    // Example: LSB 32 followed by MSB 100 gives 32 + 100 × 128 = 12832 as a 14-bit value. With no
    // LSB, the 100 is read as 7-bit.
    updateDimension(midiChannel, Dimension::pressure,
                    lsb == noLsbReceived ? juce::MPEValue::from7BitInt(value)
                                         : juce::MPEValue::from14BitInt(lsb + (value << 7)));
}

void MpeNoteTracker::handleTimbreMsb(int midiChannel, int value) noexcept
{
    const auto lsb = lastTimbreLsbReceived[(size_t)(midiChannel - 1)];
    // Combined as for pressure, from the same channel's timbre LSB.
    updateDimension(midiChannel, Dimension::timbre,
                    lsb == noLsbReceived ? juce::MPEValue::from7BitInt(value)
                                         : juce::MPEValue::from14BitInt(lsb + (value << 7)));
}

void MpeNoteTracker::handleSustainOrSostenuto(int midiChannel, bool isDown, bool isSostenuto) noexcept
{
    // With MPE on a pedal is a zone's, on its master channel; in legacy mode a channel's own.
    if (legacyMode.isEnabled ? !legacyMode.channelRange.contains(midiChannel) : !isMasterChannel(midiChannel))
        return;

    // In legacy mode the zone is fetched but never used; the loop compares channels instead.
    const auto zone = midiChannel == 1 ? zoneLayout.getLowerZone() : zoneLayout.getUpperZone();

    // Runs backward because reportKeyState removes notes that turn off. Each matching note is
    // reported, changed or not.
    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[(size_t)i];

        if (legacyMode.isEnabled ? note.midiChannel != midiChannel : !zone.isUsing(note.midiChannel))
            continue;

        // Pressing the pedal holds keys that are down. Releasing it ends notes held only by the
        // pedal, and notes whose keys are still down return to keyDown.
        if (note.keyState == juce::MPENote::keyDown && isDown)
            note.keyState = juce::MPENote::keyDownAndSustained;
        else if (note.keyState == juce::MPENote::sustained && !isDown)
            note.keyState = juce::MPENote::off;
        else if (note.keyState == juce::MPENote::keyDownAndSustained && !isDown)
            note.keyState = juce::MPENote::keyDown;

        reportKeyState(i);
    }

    // Sostenuto holds only the keys down now; sustain also holds the notes that start later.
    if (isSostenuto)
        return;

    // This flag decides whether later note-ons start sustained. With MPE on, it is also set for
    // each member channel of the zone.
    isChannelSustained[(size_t)(midiChannel - 1)] = isDown;

    if (!legacyMode.isEnabled)
    {
        if (zone.isLowerZone())
        {
            for (int ch = zone.getFirstMemberChannel(); ch <= zone.getLastMemberChannel(); ++ch)
                isChannelSustained[(size_t)(ch - 1)] = isDown;
        }
        else
        {
            // An upper zone counts its member channels downward from the first, hence the >= and
            // --ch.
            for (int ch = zone.getFirstMemberChannel(); ch >= zone.getLastMemberChannel(); --ch)
                isChannelSustained[(size_t)(ch - 1)] = isDown;
        }
    }
}

//==============================================================================
void MpeNoteTracker::updateDimension(int midiChannel, Dimension dimension, juce::MPEValue value) noexcept
{
    // Stored even when no note sounds, so the next note on the channel starts from it.
    // updateDimensionMaster reads the master bend from here, so this store must come first.
    lastValueReceived(dimension, midiChannel) = value;

    if (numNotes == 0)
        return;

    // In legacy mode every channel of the range counts as a member channel, so its expression goes
    // to its newest held note.
    if (isMemberChannel(midiChannel))
    {
        // On a member channel the expression is the note's played last there.
        const int index = findLastNotePlayed(midiChannel);
        // When all keys on the channel are up, the value only waits for later notes.
        if (index >= 0)
            updateDimensionForNote(notes[(size_t)index], dimension, value);
    }
    else if (isMasterChannel(midiChannel))
    {
        updateDimensionMaster(midiChannel == 1, dimension, value);
    }
}

void MpeNoteTracker::updateDimensionMaster(bool isLowerZone, Dimension dimension,
                                           juce::MPEValue value) noexcept
{
    const auto zone = isLowerZone ? zoneLayout.getLowerZone() : zoneLayout.getUpperZone();

    if (!zone.isActive())
        return;

    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[(size_t)i];

        if (!zone.isUsing(note.midiChannel))
            continue;

        if (dimension == Dimension::pitchbend)
        {
            // The master bend adds to each note's own bend: only the note's total changes.
            updateNoteTotalPitchbend(note);
            // Reported for each note of the zone, even when its total did not change.
            if (listener != nullptr)
                listener->notePitchbendChanged(note);
        }
        else if (valueOf(note, dimension) != value)
        {
            // Pressure and timbre from a master channel overwrite each note's own value.
            valueOf(note, dimension) = value;
            notifyDimensionChanged(note, dimension);
        }
    }
}

void MpeNoteTracker::updateDimensionForNote(juce::MPENote& note, Dimension dimension,
                                            juce::MPEValue value) noexcept
{
    if (valueOf(note, dimension) == value)
        return;

    valueOf(note, dimension) = value;

    // The total is recomputed before the listener is told, so the listener sees the new total.
    if (dimension == Dimension::pitchbend)
        updateNoteTotalPitchbend(note);

    notifyDimensionChanged(note, dimension);
}

void MpeNoteTracker::notifyDimensionChanged(const juce::MPENote& note, Dimension dimension) noexcept
{
    if (listener == nullptr)
        return;

    switch (dimension)
    {
    case Dimension::pressure:
        listener->notePressureChanged(note);
        break;
    case Dimension::timbre:
        listener->noteTimbreChanged(note);
        break;
    case Dimension::pitchbend:
        listener->notePitchbendChanged(note);
        break;
    case Dimension::count:
        break;
    }
}

void MpeNoteTracker::updateNoteTotalPitchbend(juce::MPENote& note) const noexcept
{
    if (legacyMode.isEnabled)
    {
        // Example: a range of 48 with the lowest bend (asSignedFloat -1) gives -48 semitones; a
        // centred bend gives 0.
        note.totalPitchbendInSemitones = note.pitchbend.asSignedFloat() * (float)legacyMode.pitchbendRange;
        return;
    }

    auto zone = zoneLayout.getLowerZone();

    if (!zone.isActive() || !zone.isUsing(note.midiChannel))
    {
        const auto upperZone = zoneLayout.getUpperZone();

        // A note left outside every zone by a layout change keeps the total it had.
        if (!upperZone.isActive() || !upperZone.isUsing(note.midiChannel))
            return;

        zone = upperZone;
    }

    // Computed in float, as the framework does, so that the totals agree to the last bit.
    auto notePitchbendInSemitones = 0.0f;
    // A note on the master channel itself has no per-note bend and follows the master bend alone.
    if (zone.isUsingChannelAsMemberChannel(note.midiChannel))
        notePitchbendInSemitones = note.pitchbend.asSignedFloat() * (float)zone.perNotePitchbendRange;

    // Example: a member range of 48 at the lowest bend, plus a master range of 2 at centre, gives
    // -48 + 0 = -48 semitones.
    const auto masterPitchbendInSemitones =
        lastValueReceived(Dimension::pitchbend, zone.getMasterChannel()).asSignedFloat() *
        (float)zone.masterPitchbendRange;

    note.totalPitchbendInSemitones = notePitchbendInSemitones + masterPitchbendInSemitones;
}

juce::MPEValue MpeNoteTracker::getInitialValueForNewNote(int midiChannel, Dimension dimension) const noexcept
{
    // With MPE on, a channel that still has a key down gives a new note the neutral values: the
    // channel's expression belongs to the note already there.
    if (!legacyMode.isEnabled && findLastNotePlayed(midiChannel) >= 0)
        return dimension == Dimension::pressure ? juce::MPEValue::minValue() : juce::MPEValue::centreValue();

    return lastValueReceived(dimension, midiChannel);
}

//==============================================================================
bool MpeNoteTracker::isMemberChannel(int midiChannel) const noexcept
{
    // In legacy mode, each channel of the range counts as a member channel.
    if (legacyMode.isEnabled)
        return legacyMode.channelRange.contains(midiChannel);

    return zoneLayout.getLowerZone().isUsingChannelAsMemberChannel(midiChannel) ||
           zoneLayout.getUpperZone().isUsingChannelAsMemberChannel(midiChannel);
}

bool MpeNoteTracker::isMasterChannel(int midiChannel) const noexcept
{
    // In legacy mode no channel is a master, so poly aftertouch is ignored there.
    if (legacyMode.isEnabled)
        return false;

    const auto lowerZone = zoneLayout.getLowerZone();
    const auto upperZone = zoneLayout.getUpperZone();

    return (lowerZone.isActive() && midiChannel == lowerZone.getMasterChannel()) ||
           (upperZone.isActive() && midiChannel == upperZone.getMasterChannel());
}

bool MpeNoteTracker::isUsingChannel(int midiChannel) const noexcept
{
    if (legacyMode.isEnabled)
        return legacyMode.channelRange.contains(midiChannel);

    return zoneLayout.getLowerZone().isUsing(midiChannel) || zoneLayout.getUpperZone().isUsing(midiChannel);
}

//==============================================================================
juce::MPENote MpeNoteTracker::getNote(int index) const noexcept
{
    // An index outside 0 to numNotes - 1 gives a default-constructed note rather than failing.
    return (index >= 0 && index < numNotes) ? notes[(size_t)index] : juce::MPENote();
}

juce::MPENote MpeNoteTracker::getNote(int midiChannel, int midiNoteNumber) const noexcept
{
    const int index = findNote(midiChannel, midiNoteNumber);
    return index >= 0 ? notes[(size_t)index] : juce::MPENote();
}

int MpeNoteTracker::findNote(int midiChannel, int midiNoteNumber) const noexcept
{
    // Scans oldest first. Retriggering keeps at most one note per channel and key, so the first
    // match is the only one.
    for (int i = 0; i < numNotes; ++i)
    {
        const auto& note = notes[(size_t)i];
        if (note.midiChannel == midiChannel && note.initialNote == midiNoteNumber)
            return i;
    }
    return -1;
}

int MpeNoteTracker::findLastNotePlayed(int midiChannel) const noexcept
{
    for (int i = numNotes; --i >= 0;)
    {
        const auto& note = notes[(size_t)i];
        // Scans newest first and counts only notes whose key is still down. A note held by the
        // pedal alone no longer owns the channel's expression.
        if (note.midiChannel == midiChannel &&
            (note.keyState == juce::MPENote::keyDown || note.keyState == juce::MPENote::keyDownAndSustained))
            return i;
    }
    return -1;
}

void MpeNoteTracker::addNote(const juce::MPENote& note) noexcept
{
    // Cannot happen (one note per channel and key at most), but should it: the oldest note goes.
    if (numNotes == maxNotes)
        releaseNoteAt(0);

    notes[(size_t)numNotes++] = note;
}

void MpeNoteTracker::removeNote(int index) noexcept
{
    // Shifts the later notes down one place, keeping the array oldest first. std::copy fits here
    // because the destination starts before the source.
    std::copy(notes.begin() + index + 1, notes.begin() + numNotes, notes.begin() + index);
    --numNotes;
}

//==============================================================================
juce::MPEValue& MpeNoteTracker::valueOf(juce::MPENote& note, Dimension dimension) noexcept
{
    switch (dimension)
    {
    case Dimension::pressure:
        return note.pressure;
    case Dimension::timbre:
        return note.timbre;
    case Dimension::pitchbend:
    case Dimension::count:
        break;
    }
    // Pitch bend, and count as a fallback, map to the note's pitchbend.
    return note.pitchbend;
}

juce::MPEValue& MpeNoteTracker::lastValueReceived(Dimension dimension, int midiChannel) noexcept
{
    // Expects a channel from 1 to 16, stored at index channel minus one.
    return lastValuesReceived[(size_t)dimension][(size_t)(midiChannel - 1)];
}

juce::MPEValue MpeNoteTracker::lastValueReceived(Dimension dimension, int midiChannel) const noexcept
{
    return lastValuesReceived[(size_t)dimension][(size_t)(midiChannel - 1)];
}
