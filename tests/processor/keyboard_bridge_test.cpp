#include <gtest/gtest.h>

#include "processor/KeyboardBridge.h"

TEST(KeyboardBridge, OnScreenNotesReachTheBlockAndHostNotesReachTheDisplay)
{
    juce::MidiKeyboardState state;
    KeyboardBridge bridge(state);

    // Played on the on-screen keyboard (message thread): merged into the next block, spread over it.
    state.noteOn(1, 60, 0.5f);
    state.noteOn(1, 64, 1.0f);
    state.noteOff(1, 60, 0.0f);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(2, 72, (juce::uint8)100), 10);
    bridge.processBlock(midi, 300);

    std::vector<std::pair<int, juce::MidiMessage>> events;
    for (const auto m : midi)
        events.emplace_back(m.samplePosition, m.getMessage());
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].first, 0);
    EXPECT_TRUE(events[0].second.isNoteOn() && events[0].second.getNoteNumber() == 60);
    EXPECT_EQ(events[1].second.getNoteNumber(), 72); // the host's own note keeps its place
    EXPECT_EQ(events[1].first, 10);
    EXPECT_EQ(events[2].first, 100);
    EXPECT_TRUE(events[2].second.isNoteOn() && events[2].second.getNoteNumber() == 64);
    EXPECT_EQ(events[3].first, 200);
    EXPECT_TRUE(events[3].second.isNoteOff() && events[3].second.getNoteNumber() == 60);

    // The host's note shows on the keyboard once the message thread runs, and is not sent back.
    EXPECT_FALSE(state.isNoteOn(2, 72));
    bridge.updateDisplay();
    EXPECT_TRUE(state.isNoteOn(2, 72));
    juce::MidiBuffer next;
    bridge.processBlock(next, 300);
    EXPECT_TRUE(next.isEmpty());
}
