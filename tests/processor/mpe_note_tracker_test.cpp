/*
 * Checks that MpeNoteTracker matches juce::MPEInstrument by giving both the same messages and
 * comparing what they report. TwinTrackers owns one instance of each and a CallRecorder listening
 * to each. Every message and set-up change goes to both through it. Each recorder turns each
 * listener call into one line of text via describe. firstDifference compares the two logs from a
 * saved index, then the note counts, mode and layout; firstDifferenceInNotes compares the held
 * notes one by one. The tests use seeded random streams of six shapes, a completely full note
 * store, and ten hand-written streams.
 */
#include <gtest/gtest.h>

#include "processor/MpeNoteTracker.h"

#include <functional>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The audio thread's MPE note tracker must read a MIDI stream exactly as the framework's
// juce::MPEInstrument does (the synthesizer used that class before, and MPE controllers are tested
// against it). Both are fed the same seeded random streams and must make the same calls with the
// same notes.
namespace
{
// The framework computes a note's total bend only inside an active zone (or in legacy mode): a
// note that starts outside every zone carries whatever its memory held until its first bend call,
// where the tracker's total is 0.
bool hasDefinedTotal(const juce::MPEZoneLayout& layout, bool legacyMode, int channel)
{
    // A channel counts only if its zone is active and uses it. For example, with a lower zone of 4
    // member channels and legacy mode off, channel 12 is outside both zones.
    const auto lower = layout.getLowerZone();
    const auto upper = layout.getUpperZone();
    return legacyMode || (lower.isActive() && lower.isUsing(channel)) ||
           (upper.isActive() && upper.isUsing(channel));
}

// Names which instrument a recorder listens to; it changes the text only when a note's total bend
// is undefined.
enum class Side
{
    framework,
    tracker
};

// Puts every field of a note on one line. Values are written as 14-bit integers, so comparison is
// exact, and the total uses 17 digits, so any floating difference shows. With no defined total,
// the framework side always prints the placeholder, whatever its memory held. The tracker side
// prints the placeholder only if its total is 0, so any other value makes the two lines differ.
std::string describe(const char* call, const juce::MPENote& note, bool totalDefined, Side side)
{
    std::ostringstream text;
    text << call << " id " << note.noteID << " ch " << (int)note.midiChannel << " key "
         << (int)note.initialNote << " vel " << note.noteOnVelocity.as14BitInt() << " bend "
         << note.pitchbend.as14BitInt() << " pressure " << note.pressure.as14BitInt() << " timbre "
         << note.initialTimbre.as14BitInt() << "->" << note.timbre.as14BitInt() << " offVel "
         << note.noteOffVelocity.as14BitInt() << " total ";
    if (totalDefined)
        text << std::setprecision(17) << note.totalPitchbendInSemitones;
    else if (side == Side::framework || note.totalPitchbendInSemitones == 0.0)
        text << "none (outside every zone)";
    else
        text << note.totalPitchbendInSemitones << " outside every zone (0 expected)";
    // keyState is an enum, cast to int so it prints as a number.
    text << " state " << (int)note.keyState;
    return text.str();
}

// Listens to either side and writes every call down as text.
class CallRecorder : public juce::MPEInstrument::Listener, public MpeNoteTracker::Listener
{
public:
    // Tells whether the note's total bend is defined, from the recorded side's layout at the call.
    using TotalDefined = std::function<bool(int channel)>;

    // The callback reads the listened instrument's layout at the moment of each call, not when the
    // recorder is built.
    CallRecorder(Side recordedSide, TotalDefined isTotalDefined)
        : side(recordedSide), totalDefined(std::move(isTotalDefined))
    {
    }

    // Each callback passes its own name to record, so the call kind is part of the compared text.
    void noteAdded(juce::MPENote note) override { record("added", note); }
    void notePressureChanged(juce::MPENote note) override { record("pressure", note); }
    void notePitchbendChanged(juce::MPENote note) override { record("bend", note); }
    void noteTimbreChanged(juce::MPENote note) override { record("timbre", note); }
    void noteKeyStateChanged(juce::MPENote note) override { record("keyState", note); }
    void noteReleased(juce::MPENote note) override { record("released", note); }
    // A layout change has no note, so only its name is logged.
    void zoneLayoutChanged() override { calls.emplace_back("zoneLayout"); }

    // Compared entry by entry with the other side's log, so both the order and the count of calls
    // matter.
    std::vector<std::string> calls;

private:
    // The set is updated before describe for "added" and "bend", because a first bend call defines
    // the total. "released" is removed after describe, so the release still prints as undefined.
    // For example, a note added on channel 12 while the lower zone has 4 members prints its added
    // and pressure calls with the placeholder, and its first bend call prints the number.
    void record(const char* call, const juce::MPENote& note)
    {
        const std::string name = call;
        if (name == "added" && !totalDefined(note.midiChannel))
            notesWithoutTotal.insert(note.noteID);
        else if (name == "added" || name == "bend")
            notesWithoutTotal.erase(note.noteID);

        calls.push_back(describe(call, note, isTotalDefined(note), side));

        if (name == "released")
            notesWithoutTotal.erase(note.noteID);
    }

public:
    // Also used by TwinTrackers on held notes, always through the reference recorder, so both
    // sides' notes are judged by the framework's record.
    bool isTotalDefined(const juce::MPENote& note) const { return notesWithoutTotal.count(note.noteID) == 0; }

private:
    Side side;
    TotalDefined totalDefined;
    // Note IDs of notes that have had no bend call yet since being added outside every zone.
    std::set<int> notesWithoutTotal;
};

// Writes member count, per-note range and master range for the lower zone and then the upper zone,
// so two layouts can be compared as text.
std::string describeLayout(const juce::MPEZoneLayout& layout)
{
    std::ostringstream text;
    for (const auto& zone : {layout.getLowerZone(), layout.getUpperZone()})
        text << zone.numMemberChannels << "/" << zone.perNotePitchbendRange << "/"
             << zone.masterPitchbendRange << " ";
    return text.str();
}

// The framework's instrument and the tracker, set up alike and fed alike.
class TwinTrackers
{
public:
    // The lambdas capture this and run only during later calls. The listeners are attached here,
    // so set-up changes made by a test are logged on both sides too.
    TwinTrackers()
        : referenceCalls(Side::framework,
                         [this](int channel) {
                             return hasDefinedTotal(reference.getZoneLayout(),
                                                    reference.isLegacyModeEnabled(), channel);
                         }),
          trackerCalls(
              Side::tracker, [this](int channel)
              { return hasDefinedTotal(tracker.getZoneLayout(), tracker.isLegacyModeEnabled(), channel); })
    {
        reference.addListener(&referenceCalls);
        tracker.setListener(&trackerCalls);
    }
    // The recorders are declared after the instruments and so are destroyed first; detaching here
    // keeps reference from pointing at a destroyed recorder while it is destroyed itself.
    ~TwinTrackers() { reference.removeListener(&referenceCalls); }

    // Each side writes to its own log, so the order of the two calls does not affect the
    // comparison.
    void send(const juce::MidiMessage& message)
    {
        reference.processNextMidiEvent(message);
        tracker.processNextMidiEvent(message);
    }

    // The same layout object goes to both, so both start from identical zones.
    void setLowerZone(int numMemberChannels, int perNoteRange, int masterRange)
    {
        juce::MPEZoneLayout layout;
        layout.setLowerZone(numMemberChannels, perNoteRange, masterRange);
        reference.setZoneLayout(layout);
        tracker.setZoneLayout(layout);
    }

    // juce::Range has an exclusive end, so {1, 17} means channels 1 to 16.
    void enableLegacyMode(int pitchbendRange, juce::Range<int> channels)
    {
        reference.enableLegacyMode(pitchbendRange, channels);
        tracker.enableLegacyMode(pitchbendRange, channels);
    }

    void releaseAllNotes()
    {
        reference.releaseAllNotes();
        tracker.releaseAllNotes();
    }

    // The first difference in what the two have said and hold, or an empty text.
    std::string firstDifference(size_t& checkedCalls) const
    {
        // checkedCalls is read and written: matching calls are skipped for good, so later checks
        // look only at new entries.
        const auto& expected = referenceCalls.calls;
        const auto& actual = trackerCalls.calls;
        for (; checkedCalls < std::min(expected.size(), actual.size()); ++checkedCalls)
            if (expected[checkedCalls] != actual[checkedCalls])
                return "call " + std::to_string(checkedCalls) + ": expected \"" + expected[checkedCalls] +
                       "\", got \"" + actual[checkedCalls] + "\"";
        // Example: 10 expected calls against 9, with the first 9 matching; checkedCalls stops at 9
        // and the text names expected[9] as missing.
        if (expected.size() != actual.size())
            return "expected " + std::to_string(expected.size()) + " calls, got " +
                   std::to_string(actual.size()) +
                   (expected.size() > actual.size() ? "; missing \"" + expected[actual.size()] + "\""
                                                    : "; extra \"" + actual[expected.size()] + "\"");
        // Runs only when the logs agree, so a differing note count points to a note that ended
        // silently on one side.
        if (reference.getNumPlayingNotes() != tracker.getNumPlayingNotes())
            return "playing notes: expected " + std::to_string(reference.getNumPlayingNotes()) + ", got " +
                   std::to_string(tracker.getNumPlayingNotes());
        if (reference.isLegacyModeEnabled() != tracker.isLegacyModeEnabled())
            return "legacy mode differs";
        if (describeLayout(reference.getZoneLayout()) != describeLayout(tracker.getZoneLayout()))
            return "layout: expected " + describeLayout(reference.getZoneLayout()) + ", got " +
                   describeLayout(tracker.getZoneLayout());
        return {};
    }

    // Compares by index, so both sides must keep their notes in the same order. The defined flag
    // for both comes from the reference recorder.
    std::string firstDifferenceInNotes() const
    {
        for (int i = 0; i < reference.getNumPlayingNotes(); ++i)
        {
            const auto expectedNote = reference.getNote(i);
            const auto actualNote = tracker.getNote(i);
            const bool defined = referenceCalls.isTotalDefined(expectedNote);
            const auto expected = describe("note", expectedNote, defined, Side::framework);
            const auto actual = describe("note", actualNote, defined, Side::tracker);
            if (expected != actual)
                return "note " + std::to_string(i) + ": expected \"" + expected + "\", got \"" + actual +
                       "\"";
        }
        return {};
    }

    // Counts only the framework's calls; the tests use it to check that a stream produced enough
    // calls.
    size_t numCalls() const { return referenceCalls.calls.size(); }

    juce::MPEInstrument reference;
    MpeNoteTracker tracker;

private:
    CallRecorder referenceCalls;
    CallRecorder trackerCalls;
};

// One shape of random stream.
struct StreamShape
{
    const char* name;
    // A fixed seed gives the same stream on every run, so a reported event number can be
    // reproduced.
    juce::int64 seed;
    bool startInMpe;
    // Used only when startInMpe is set.
    int masterRange;
    int lowKey, highKey; // a narrow range makes the same key meet on several channels
    int lowChannel, highChannel;
    int reconfigureWeight; // layout RPNs, range RPNs and mode switches, out of about 1000
    // Number of sendRandomEvent calls; one call can send up to four messages.
    int events;
};

// CC 101 and 100 select the parameter's high and low 7 bits, and CC 6 carries the value. With
// withLsb, CC 38 gets the low 7 bits before CC 6 gets value >> 7. For example, parameter 0 with
// value 48 sends 101:0, 100:0, 38:48, 6:0.
void sendRpn(TwinTrackers& twins, int channel, int parameter, int value, bool withLsb)
{
    twins.send(juce::MidiMessage::controllerEvent(channel, 101, parameter >> 7));
    twins.send(juce::MidiMessage::controllerEvent(channel, 100, parameter & 127));
    if (withLsb)
        twins.send(juce::MidiMessage::controllerEvent(channel, 38, value & 127));
    twins.send(juce::MidiMessage::controllerEvent(channel, 6, withLsb ? value >> 7 : value));
}

// One random event (or set-up change) of the shape, fed to both.
void sendRandomEvent(TwinTrackers& twins, juce::Random& random, const StreamShape& shape)
{
    // Channels 1 and 16 come up one time in ten each, so a shape limited to channel 2 still sends
    // to a master channel about one time in five.
    const auto channel = [&]
    {
        // The master channels now and then, whatever the range.
        const int pick = random.nextInt(10);
        if (pick == 0)
            return 1;
        if (pick == 1)
            return 16;
        return shape.lowChannel + random.nextInt(shape.highChannel - shape.lowChannel + 1);
    };
    const auto key = [&] { return shape.lowKey + random.nextInt(shape.highKey - shape.lowKey + 1); };
    const auto value7 = [&] { return random.nextInt(128); };

    // For example, weight 40 makes about 4% of events set-up changes; a weight of 0 never does.
    const int roll = random.nextInt(1000);
    if (roll < shape.reconfigureWeight)
    {
        // nextInt(7) gives 0 to 6, so default handles 6 alone. Case 0 sends the layout RPN 6 on a
        // master channel with 0 to 16 member channels; case 1 sends bend range RPN 0 with 0 to 96
        // semitones on any channel.
        switch (random.nextInt(7))
        {
        case 0:
            sendRpn(twins, random.nextBool() ? 1 : 16, 6, random.nextInt(17), false);
            break; // zone layout
        case 1:
            sendRpn(twins, channel(), 0, random.nextInt(97), random.nextBool());
            break; // bend range
        case 2:
            twins.setLowerZone(15, 48, random.nextInt(97));
            break;
        case 3:
            twins.enableLegacyMode(1, {1, 17});
            break;
        case 4:
            twins.releaseAllNotes();
            break;
        case 5: // an NRPN, which the framework reads like an RPN
            twins.send(juce::MidiMessage::controllerEvent(1, 99, 0));
            twins.send(juce::MidiMessage::controllerEvent(1, 98, 6));
            twins.send(juce::MidiMessage::controllerEvent(1, 6, random.nextInt(16)));
            break;
        default:
            twins.setLowerZone(1 + random.nextInt(15), random.nextInt(97), random.nextInt(97));
            break;
        }
        return;
    }

    // The thresholds make the shares: 22% note-on, 14% note-off, 4% zero-velocity note-on, 14%
    // pitch wheel, 12% channel pressure, 10% CC 74, 6% poly aftertouch, and the rest smaller. CC
    // 64 is sustain and CC 66 sostenuto.
    const int kind = random.nextInt(100);
    if (kind < 22)
        twins.send(juce::MidiMessage::noteOn(channel(), key(), (juce::uint8)(1 + random.nextInt(127))));
    else if (kind < 36)
        twins.send(juce::MidiMessage::noteOff(channel(), key(), (juce::uint8)value7()));
    else if (kind < 40) // a note-on of velocity 0 ends a note too
        twins.send(juce::MidiMessage::noteOn(channel(), key(), (juce::uint8)0));
    else if (kind < 54)
        twins.send(juce::MidiMessage::pitchWheel(channel(), random.nextInt(16384)));
    else if (kind < 66)
        twins.send(juce::MidiMessage::channelPressureChange(channel(), value7()));
    else if (kind < 76)
        twins.send(juce::MidiMessage::controllerEvent(channel(), 74, value7()));
    else if (kind < 82)
        twins.send(juce::MidiMessage::aftertouchChange(channel(), key(), value7()));
    else if (kind < 84)
        twins.send(juce::MidiMessage::controllerEvent(channel(), 70, value7()));
    else if (kind < 86)
        twins.send(juce::MidiMessage::controllerEvent(channel(), random.nextBool() ? 102 : 106, value7()));
    else if (kind < 91)
        twins.send(juce::MidiMessage::controllerEvent(channel(), 64, random.nextBool() ? 127 : 0));
    else if (kind < 94)
        twins.send(juce::MidiMessage::controllerEvent(channel(), 66, random.nextBool() ? 127 : 0));
    else if (kind < 96)
        twins.send(juce::MidiMessage::allNotesOff(channel()));
    else if (kind < 97)
        twins.send(juce::MidiMessage::controllerEvent(channel(), 121, 0)); // reset all controllers
    else if (kind < 98)
        twins.send(juce::MidiMessage::controllerEvent(channel(), 1, value7())); // ignored by both
    else
        twins.send(juce::MidiMessage::programChange(channel(), value7()));
}
} // namespace

TEST(MpeNoteTracker, ReadsRandomStreamsExactlyAsTheFrameworksInstrument)
{
    // Fields in order: name, seed, start in MPE, master range, key range, channel range,
    // reconfigure weight, event count.
    const StreamShape shapes[] = {
        {"lower zone, keys shared across member channels", 1, true, 2, 58, 64, 2, 16, 0, 6000},
        {"lower zone, master range 12, wide keys", 2, true, 12, 24, 100, 1, 16, 0, 6000},
        {"one member channel, many keys on it", 3, true, 48, 40, 80, 2, 2, 0, 4000},
        {"legacy mode, every channel", 4, false, 0, 55, 70, 1, 16, 0, 6000},
        {"layout and range messages and mode switches", 5, true, 2, 50, 62, 1, 16, 40, 12000},
        {"mode switches starting in legacy mode", 6, false, 0, 60, 63, 1, 16, 25, 12000},
    };

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE(shape.name);
        TwinTrackers twins;
        // MPE shapes start with 15 member channels and per-note range 48; the others start in
        // legacy mode with range 1 on all channels.
        if (shape.startInMpe)
            twins.setLowerZone(15, 48, shape.masterRange);
        else
            twins.enableLegacyMode(1, {1, 17});

        juce::Random random(shape.seed);
        size_t checked = 0;
        std::string difference;
        int event = 0;
        // Stops at the first difference, so the message shows how far the stream got. Held notes
        // are compared only at events 0, 97, 194 and so on, because that walks every note.
        for (; event < shape.events && difference.empty(); ++event)
        {
            sendRandomEvent(twins, random, shape);
            difference = twins.firstDifference(checked);
            if (difference.empty() && event % 97 == 0)
                difference = twins.firstDifferenceInNotes();
        }
        EXPECT_EQ(difference, "") << "after event " << event;
        // A stream that says little proves little.
        EXPECT_GT(twins.numCalls(), (size_t)shape.events / 2);
        // Ending every held note is checked too, from the calls not yet compared.
        twins.releaseAllNotes();
        EXPECT_EQ(twins.firstDifference(checked), "");
    }
}

// The storage holds a note for every channel and key at once; a repeated note-on retriggers in
// place of adding, so it never fills beyond that, and all of it ends on all-notes-off.
TEST(MpeNoteTracker, HoldsEveryChannelAndKeyAtOnceAsTheFrameworkDoes)
{
    TwinTrackers twins;
    twins.enableLegacyMode(2, {1, 17});
    size_t checked = 0;

    // 16 channels times 128 keys is 2048 notes. Velocity 1 + key % 127 runs 1 to 127 and then 1
    // again for key 127, never 0, so no note-on ends a note.
    for (int channel = 1; channel <= 16; ++channel)
        for (int key = 0; key < 128; ++key)
            twins.send(juce::MidiMessage::noteOn(channel, key, (juce::uint8)(1 + key % 127)));
    // Full storage must equal the tracker's maxNotes.
    ASSERT_EQ(twins.tracker.getNumPlayingNotes(), MpeNoteTracker::maxNotes);
    EXPECT_EQ(twins.firstDifference(checked), "");

    // Retriggers, expression on full storage, then every channel's all-notes-off.
    for (int channel = 1; channel <= 16; ++channel)
    {
        // Key 60 is already held on each channel, so these are retriggers. The bends of 100 to
        // 1600 differ per channel, so any wrong match between channel and note shows up.
        twins.send(juce::MidiMessage::noteOn(channel, 60, (juce::uint8)99));
        twins.send(juce::MidiMessage::pitchWheel(channel, 100 * channel));
    }
    EXPECT_EQ(twins.tracker.getNumPlayingNotes(), MpeNoteTracker::maxNotes);
    EXPECT_EQ(twins.firstDifference(checked), "");
    EXPECT_EQ(twins.firstDifferenceInNotes(), "");

    for (int channel = 1; channel <= 16; ++channel)
        twins.send(juce::MidiMessage::allNotesOff(channel));
    // All 2048 notes end on the 16 all-notes-off messages.
    EXPECT_EQ(twins.tracker.getNumPlayingNotes(), 0);
    EXPECT_EQ(twins.firstDifference(checked), "");
}

// The cases that decide what a note starts with and which note a member channel's expression
// reaches, spelled out (the random streams above cover them only by chance).
TEST(MpeNoteTracker, NewNotesAndExpressionFollowTheChannelAsTheFrameworkDoes)
{
    struct Case
    {
        const char* name;
        std::vector<juce::MidiMessage> stream;
    };
    using M = juce::MidiMessage;
    const Case cases[] = {
        {"values received before the note-on are its initial values",
         {M::pitchWheel(3, 12000), M::channelPressureChange(3, 90), M::controllerEvent(3, 74, 20),
          M::noteOn(3, 60, (juce::uint8)100)}},
        {"a second key on a busy channel starts neutral and takes the expression",
         {M::noteOn(3, 60, (juce::uint8)100), M::pitchWheel(3, 12000), M::noteOn(3, 64, (juce::uint8)100),
          M::channelPressureChange(3, 70), M::noteOff(3, 64), M::channelPressureChange(3, 30)}},
        {"the channel's values reset when its last key is let go",
         {M::pitchWheel(4, 2000), M::noteOn(4, 50, (juce::uint8)100), M::noteOff(4, 50),
          M::noteOn(4, 52, (juce::uint8)100)}},
        {"the same key on two channels is two notes",
         {M::noteOn(2, 60, (juce::uint8)80), M::noteOn(5, 60, (juce::uint8)90), M::pitchWheel(5, 9000),
          M::noteOff(2, 60), M::pitchWheel(5, 3000)}},
        {"master bend reaches every note of the zone, with master-channel notes",
         {M::noteOn(2, 60, (juce::uint8)80), M::noteOn(1, 48, (juce::uint8)90), M::pitchWheel(2, 16383),
          M::pitchWheel(1, 0), M::pitchWheel(1, 16383)}},
        {"sustain on the master channel holds and then ends notes",
         {M::noteOn(2, 60, (juce::uint8)80), M::controllerEvent(1, 64, 127), M::noteOff(2, 60),
          M::noteOn(3, 62, (juce::uint8)80), M::noteOff(3, 62), M::controllerEvent(1, 64, 0)}},
        {"14-bit timbre and pressure from their LSB controllers",
         {M::noteOn(6, 70, (juce::uint8)80), M::controllerEvent(6, 106, 99), M::controllerEvent(6, 74, 33),
          M::controllerEvent(6, 102, 5), M::controllerEvent(6, 70, 120)}},
        {"poly aftertouch counts on the master channel only",
         {M::noteOn(1, 40, (juce::uint8)80), M::noteOn(2, 40, (juce::uint8)80),
          M::aftertouchChange(2, 40, 90), M::aftertouchChange(1, 40, 70)}},
        {"a zone-layout message for fewer channels strands the notes beyond them",
         {M::noteOn(12, 60, (juce::uint8)80), M::controllerEvent(1, 101, 0), M::controllerEvent(1, 100, 6),
          M::controllerEvent(1, 6, 4), M::pitchWheel(1, 10000), M::noteOff(12, 60), M::allNotesOff(1)}},
        {"a note on the master channel of a zone left without member channels has no bend",
         {M::controllerEvent(1, 101, 0), M::controllerEvent(1, 100, 6), M::controllerEvent(1, 6, 0),
          M::noteOn(1, 60, (juce::uint8)80), M::pitchWheel(1, 12000), M::noteOff(1, 60)}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TwinTrackers twins;
        // Same start as the MPE shapes: 15 member channels, per-note range 48, master range 2.
        twins.setLowerZone(15, 48, 2);
        size_t checked = 0;
        for (const auto& message : c.stream)
            twins.send(message);
        EXPECT_EQ(twins.firstDifference(checked), "");
        EXPECT_EQ(twins.firstDifferenceInNotes(), "");
        EXPECT_GE(twins.numCalls(), 2u) << "the zone set-up, then at least one call about a note";
    }
}
