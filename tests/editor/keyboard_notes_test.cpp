#include "keyboard_test_support.h"

#include "processor/KeyboardBridge.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using KeyboardTest::containsNoteOff;
using KeyboardTest::containsNoteOn;
using KeyboardTest::middleCWhiteKeys;
using KeyboardTest::mouseAt;
using KeyboardTest::renderBlock;
using KeyboardTest::whiteKeyPoint;

namespace
{
using KeyboardNotesTest = KeyboardTest::StripFixture;

// Both the editor's instrument and the processor's note tracker hand out copies of their notes, so
// the note found is returned by value.
template <typename NoteSource> std::optional<juce::MPENote> firstNote(const NoteSource& instrument, int note)
{
    for (int i = 0; i < instrument.getNumPlayingNotes(); ++i)
    {
        const auto playing = instrument.getNote(i);
        if (playing.initialNote == note)
            return playing;
    }
    return std::nullopt;
}
} // namespace

TEST_F(KeyboardNotesTest, MidiKeyPressReachesTheNextBlockAsANoteOn)
{
    auto strip = makeStrip();
    putOnDesktop(*strip);
    auto& keys = strip->midiKeyboard;
    const auto point = whiteKeyPoint(middleCWhiteKeys);

    keys.mouseDown(mouseAt(keys, point));
    const auto pressed = renderBlock(*core);
    EXPECT_TRUE(containsNoteOn(pressed, 60));
    EXPECT_FALSE(containsNoteOn(pressed, 62));

    keys.mouseUp(mouseAt(keys, point));
    EXPECT_TRUE(containsNoteOff(renderBlock(*core), 60));
}

TEST_F(KeyboardNotesTest, MpeKeyboardPlaysThroughTheBridgeNotTheProcessorsInstrument)
{
    switchMpe(true);
    auto strip = makeStrip();
    putOnDesktop(*strip);
    ASSERT_TRUE(strip->mpeKeyboard->isVisible());
    auto& keys = *strip->mpeKeyboard;
    auto& processorNotes = core->getMpeProcessor().mpeInstrument;

    const auto point = whiteKeyPoint(middleCWhiteKeys);
    const auto childrenBefore = keys.getNumChildComponents();
    keys.mouseDown(mouseAt(keys, point));
    EXPECT_EQ(processorNotes.getNumPlayingNotes(), 0) << "nothing reaches the audio side from this thread";
    EXPECT_EQ(strip->keyboardInstrument.getNumPlayingNotes(), 1);

    EXPECT_TRUE(containsNoteOn(renderBlock(*core), 60));
    const auto startedNote = firstNote(processorNotes, 60);
    ASSERT_TRUE(startedNote.has_value());
    const auto started = *startedNote;
    EXPECT_GE(started.midiChannel, 2) << "a member channel of the lower zone";
    EXPECT_EQ(started.pitchbend, juce::MPEValue::centreValue());

    // The keyboard follows a drag only once it shows the note (a child component), which its 30 Hz
    // timer adds: on a loaded machine the timer may come late, so the test waits for the note.
    for (int slice = 0; slice < 400 && keys.getNumChildComponents() == childrenBefore; ++slice)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(25);
    ASSERT_GT(keys.getNumChildComponents(), childrenBefore) << "the keyboard shows the note";
    // Sideways past a quarter key glides the pitch; up and down moves timbre.
    const auto dragged = point.translated(2.5f * 37.28f, -60.0f);
    keys.mouseDrag(mouseAt(keys, dragged, point));
    renderBlock(*core);
    const auto moved = firstNote(processorNotes, 60);
    ASSERT_TRUE(moved.has_value());
    EXPECT_GT(moved->pitchbend.asSignedFloat(), 0.0f) << "bent upwards";
    EXPECT_GT(moved->timbre.asUnsignedFloat(), started.timbre.asUnsignedFloat());
    EXPECT_EQ(moved->pressure, firstNote(strip->keyboardInstrument, 60)->pressure);

    keys.mouseUp(mouseAt(keys, dragged, point));
    const auto released = renderBlock(*core);
    EXPECT_TRUE(containsNoteOff(released, 60));
    EXPECT_EQ(processorNotes.getNumPlayingNotes(), 0);
}

TEST_F(KeyboardNotesTest, MpeNoteHeldAcrossAModeChangeEndsOnBothSides)
{
    switchMpe(true);
    auto strip = makeStrip();
    putOnDesktop(*strip);
    auto& keys = *strip->mpeKeyboard;
    keys.mouseDown(mouseAt(keys, whiteKeyPoint(middleCWhiteKeys)));
    renderBlock(*core);
    ASSERT_EQ(core->getMpeProcessor().mpeInstrument.getNumPlayingNotes(), 1);

    // A new master range re-sets the zone: the processor releases its notes, the strip mirrors the
    // layout on a new keyboard and lets go of the editor's note too.
    core->getMpeProcessor().setZone(12);
    renderBlock(*core);
    core->getMpeProcessor().mpeSettings.masterPitchbendRange = 12;
    strip->timerCallback();
    EXPECT_EQ(strip->keyboardInstrument.getNumPlayingNotes(), 0);
    EXPECT_EQ(strip->keyboardInstrument.getZoneLayout().getLowerZone().masterPitchbendRange, 12);
    renderBlock(*core);
    EXPECT_EQ(core->getMpeProcessor().mpeInstrument.getNumPlayingNotes(), 0);

    // The new keyboard plays in the new layout.
    auto& rebuilt = *strip->mpeKeyboard;
    rebuilt.mouseDown(mouseAt(rebuilt, whiteKeyPoint(middleCWhiteKeys + 1)));
    EXPECT_TRUE(containsNoteOn(renderBlock(*core), 62));
    rebuilt.mouseUp(mouseAt(rebuilt, whiteKeyPoint(middleCWhiteKeys + 1)));
}

// The MPE keyboard played on the message thread while a host thread renders blocks: the notes
// arrive in the rendered blocks, and nothing of the editor is touched by the render thread.
TEST_F(KeyboardNotesTest, MpeKeyPressWhileAnotherThreadRendersArrivesInTheBlock)
{
    switchMpe(true);
    auto strip = makeStrip();
    putOnDesktop(*strip);
    auto& keys = *strip->mpeKeyboard;

    std::atomic<bool> stop{false}, sawNoteOn{false}, sawNoteOff{false};
    std::thread renderer(
        [&]
        {
            while (!stop.load())
            {
                const auto out = renderBlock(*core);
                if (containsNoteOn(out, 60))
                    sawNoteOn = true;
                if (sawNoteOn.load() && containsNoteOff(out, 60))
                    sawNoteOff = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

    const auto waitFor = [](const std::atomic<bool>& flag)
    {
        // A generous guard against a hang, not a timing requirement.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!flag.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return flag.load();
    };

    const auto point = whiteKeyPoint(middleCWhiteKeys);
    keys.mouseDown(mouseAt(keys, point));
    EXPECT_TRUE(waitFor(sawNoteOn));
    keys.mouseUp(mouseAt(keys, point));
    EXPECT_TRUE(waitFor(sawNoteOff));

    stop = true;
    renderer.join();
}

TEST(KeyboardBridgeFromEditor, ShortChannelMessagesAreQueuedAndNotesKeepRoomInAFullQueue)
{
    juce::MidiKeyboardState state;
    KeyboardBridge bridge(state);

    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        bool accepted;
    };
    const Case cases[] = {
        {"note on", juce::MidiMessage::noteOn(2, 60, (juce::uint8)90), true},
        {"pitch bend", juce::MidiMessage::pitchWheel(2, 12000), true},
        {"channel pressure", juce::MidiMessage::channelPressureChange(2, 70), true},
        {"timbre", juce::MidiMessage::controllerEvent(2, 74, 33), true},
        {"note off", juce::MidiMessage::noteOff(2, 60, (juce::uint8)0), true},
        {"clock", juce::MidiMessage::midiClock(), false},
        {"sysex", juce::MidiMessage::createSysExMessage("\x01\x02", 2), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bridge.postFromEditor(c.message), c.accepted) << c.name;

    juce::MidiBuffer midi;
    bridge.processBlock(midi, 64);
    std::vector<juce::MidiMessage> merged;
    for (const auto m : midi)
        merged.push_back(m.getMessage());
    ASSERT_EQ(merged.size(), 5u);
    for (size_t i = 0; i < merged.size(); ++i)
        EXPECT_TRUE(merged[i].getRawDataSize() == cases[i].message.getRawDataSize() &&
                    memcmp(merged[i].getRawData(), cases[i].message.getRawData(),
                           (size_t)merged[i].getRawDataSize()) == 0)
            << cases[i].name << " arrives unchanged and in order";

    // With no block rendered for a while, expression stops queueing before notes do.
    int expression = 0;
    while (bridge.postFromEditor(juce::MidiMessage::channelPressureChange(2, expression % 128)))
        ++expression;
    EXPECT_EQ(expression, KeyboardBridge::queueCapacity - 1 - KeyboardBridge::slotsKeptForNotes);
    EXPECT_TRUE(bridge.postFromEditor(juce::MidiMessage::noteOff(2, 60, (juce::uint8)0)));
}
