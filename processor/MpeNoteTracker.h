#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Follows the notes of an MPE (or legacy multi-channel) MIDI stream and reports each note and its
// expression to one listener, for the audio thread: no allocation, no lock, no juce::String.
//
// It reads a stream exactly as juce::MPEInstrument (JUCE 7) does with its default tracking mode
// (channel pressure, pitch bend and timbre on a member channel go to the note played last on that
// channel): the same callbacks, in the same order, with the same note values. That covers note
// retriggers, the values a new note starts with, master-channel expression, sustain and sostenuto,
// poly aftertouch on a master channel, all-notes-off / reset-all-controllers, 14-bit pressure and
// timbre (CC 70/102, 74/106), and the zone-layout and pitch-bend-range RPNs, which go through a
// juce::MPEZoneLayout of its own (a plain value type with a fixed RPN parser).
//
// One difference in what it reports: a note outside every active zone (the framework takes notes
// on a master channel whose zone has no member channels) has a total bend of 0, where the
// framework's note carries whatever its memory held.
//
// What differs from the framework's class is the note storage: a fixed array in place of a growing
// one, and no lock, since everything here runs on one thread at a time (the owner's audio thread).
// The array holds every note that can exist at once: a second note-on for a key that is still
// tracked on the same channel retriggers it rather than adding a note, so there is at most one
// note per channel and key, 16 x 128 in all. Should it ever be full all the same, the oldest note
// is released (with its noteReleased call) to make room; nothing is written past the end.
class MpeNoteTracker
{
public:
    static constexpr int maxNotes = 16 * 128;

    // Callbacks come on the thread that feeds the tracker, while it is being fed. The note is a
    // copy; a listener may read the tracker from a callback but must not feed or reconfigure it.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void noteAdded(juce::MPENote) {}
        virtual void notePressureChanged(juce::MPENote) {}
        virtual void notePitchbendChanged(juce::MPENote) {}
        virtual void noteTimbreChanged(juce::MPENote) {}
        virtual void noteKeyStateChanged(juce::MPENote) {}
        virtual void noteReleased(juce::MPENote) {}
        virtual void zoneLayoutChanged() {}
    };

    // Starts with no zone and legacy mode off, as the framework's instrument does.
    MpeNoteTracker() noexcept;

    void setListener(Listener* newListener) noexcept { listener = newListener; }

    //==============================================================================
    // Releases every note, leaves legacy mode and takes the layout.
    void setZoneLayout(const juce::MPEZoneLayout& newLayout) noexcept;
    const juce::MPEZoneLayout& getZoneLayout() const noexcept { return zoneLayout; }

    // Does nothing when legacy mode is on already (the notes stay); otherwise releases every note,
    // clears the zones and reads every channel of channelRange as an independent one.
    void enableLegacyMode(int pitchbendRange = 2, juce::Range<int> channelRange = {1, 17}) noexcept;
    bool isLegacyModeEnabled() const noexcept { return legacyMode.isEnabled; }
    int getLegacyModePitchbendRange() const noexcept { return legacyMode.pitchbendRange; }
    juce::Range<int> getLegacyModeChannelRange() const noexcept { return legacyMode.channelRange; }

    //==============================================================================
    void processNextMidiEvent(const juce::MidiMessage& message) noexcept;

    // Ends every note (noteReleased with note-off velocity 64, newest first). The values last
    // received on each channel and the pedal states are kept.
    void releaseAllNotes() noexcept;

    //==============================================================================
    int getNumPlayingNotes() const noexcept { return numNotes; }
    // The note at index (oldest first); an invalid note for an index out of range.
    juce::MPENote getNote(int index) const noexcept;
    // The note of this key on this channel; an invalid note if there is none.
    juce::MPENote getNote(int midiChannel, int midiNoteNumber) const noexcept;

private:
    enum class Dimension
    {
        pitchbend,
        pressure,
        timbre,
        count
    };

    struct LegacyMode
    {
        bool isEnabled = false;
        juce::Range<int> channelRange{1, 17};
        int pitchbendRange = 2;
    };

    void noteOn(int midiChannel, int midiNoteNumber, juce::MPEValue velocity) noexcept;
    void noteOff(int midiChannel, int midiNoteNumber, juce::MPEValue velocity) noexcept;
    void resetAllControllers(int midiChannel) noexcept;
    void polyAftertouch(int midiChannel, int midiNoteNumber, juce::MPEValue value) noexcept;
    void handleSustainOrSostenuto(int midiChannel, bool isDown, bool isSostenuto) noexcept;
    void handlePressureMsb(int midiChannel, int value) noexcept;
    void handleTimbreMsb(int midiChannel, int value) noexcept;

    void updateDimension(int midiChannel, Dimension dimension, juce::MPEValue value) noexcept;
    void updateDimensionMaster(bool isLowerZone, Dimension dimension, juce::MPEValue value) noexcept;
    void updateDimensionForNote(juce::MPENote& note, Dimension dimension, juce::MPEValue value) noexcept;
    void updateNoteTotalPitchbend(juce::MPENote& note) const noexcept;
    juce::MPEValue getInitialValueForNewNote(int midiChannel, Dimension dimension) const noexcept;
    void notifyDimensionChanged(const juce::MPENote& note, Dimension dimension) noexcept;
    // A note whose key state has just changed: ended and removed when off, else reported.
    void reportKeyState(int index) noexcept;
    void releaseNoteAt(int index) noexcept;

    bool isMemberChannel(int midiChannel) const noexcept;
    bool isMasterChannel(int midiChannel) const noexcept;
    bool isUsingChannel(int midiChannel) const noexcept;

    int findNote(int midiChannel, int midiNoteNumber) const noexcept;
    int findLastNotePlayed(int midiChannel) const noexcept;
    void addNote(const juce::MPENote& note) noexcept;
    void removeNote(int index) noexcept;

    static juce::MPEValue& valueOf(juce::MPENote& note, Dimension dimension) noexcept;
    juce::MPEValue& lastValueReceived(Dimension dimension, int midiChannel) noexcept;
    juce::MPEValue lastValueReceived(Dimension dimension, int midiChannel) const noexcept;

    // Oldest first, as the framework keeps them: the order decides which note is "the last played"
    // on a channel and the order of the callbacks.
    std::array<juce::MPENote, maxNotes> notes{};
    int numNotes = 0;

    juce::MPEZoneLayout zoneLayout;
    LegacyMode legacyMode;
    Listener* listener = nullptr;

    // Per MIDI channel (index = channel - 1); the values last received per dimension.
    std::array<std::array<juce::MPEValue, 16>, (size_t)Dimension::count> lastValuesReceived;
    std::array<juce::uint8, 16> lastPressureLsbReceived{};
    std::array<juce::uint8, 16> lastTimbreLsbReceived{};
    std::array<bool, 16> isChannelSustained{};

    JUCE_DECLARE_NON_COPYABLE(MpeNoteTracker)
};
