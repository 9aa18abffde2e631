/*
 * Carries notes both ways between the keyboard state and the audio thread. Keyboard callbacks and
 * postFromEditor push into toAudio, and processBlock drains it into the block's MIDI after copying
 * the host's note messages into toDisplay. The timer's updateDisplay replays toDisplay into the
 * keyboard state. Each Fifo is a fixed array indexed by a juce::AbstractFifo, so neither side
 * locks or allocates.
 */
#include "processor/KeyboardBridge.h"

bool KeyboardBridge::Fifo::push(const NoteEvent& event) noexcept
{
    // A one-item write lands in the first or the wrapped block. When neither has room, the queue
    // is full and the event is dropped. The slot is published when the scope ends, after the copy.
    const auto scope = fifo.write(1);
    if (scope.blockSize1 > 0)
        events[(size_t)scope.startIndex1] = event;
    else if (scope.blockSize2 > 0)
        events[(size_t)scope.startIndex2] = event;
    else
        return false;
    return true;
}

bool KeyboardBridge::Fifo::pop(NoteEvent& event) noexcept
{
    const auto scope = fifo.read(1);
    if (scope.blockSize1 > 0)
        event = events[(size_t)scope.startIndex1];
    else if (scope.blockSize2 > 0)
        event = events[(size_t)scope.startIndex2];
    else
        return false;
    return true;
}

KeyboardBridge::KeyboardBridge(juce::MidiKeyboardState& keyboardState) : state(keyboardState)
{
    state.addListener(this);
    startTimer(10);
}

KeyboardBridge::~KeyboardBridge()
{
    stopTimer();
    state.removeListener(this);
}

void KeyboardBridge::handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    // The state calls back from inside updateDisplay's own noteOn and noteOff; those notes came
    // from the host and are not sent back to it.
    if (showingIncoming)
        return;
    const auto message = juce::MidiMessage::noteOn(channel, note, velocity);
    toAudio.push({message.getRawData()[0], (juce::uint8)note, message.getRawData()[2]});
}

void KeyboardBridge::handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (showingIncoming)
        return;
    const auto message = juce::MidiMessage::noteOff(channel, note, velocity);
    toAudio.push({message.getRawData()[0], (juce::uint8)note, message.getRawData()[2]});
}

void KeyboardBridge::processBlock(juce::MidiBuffer& midi, int numSamples) noexcept
{
    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        // Masking with 0xe0 keeps only note-off (0x8n) and note-on (0x9n). A full display queue
        // drops the note from the display only.
        if (metadata.numBytes == 3 && (data[0] & 0xe0) == 0x80 && data[1] < 128 && data[2] < 128)
            toDisplay.push({data[0], data[1], data[2]});
    }

    // Counted once, so events posted while the loop runs wait for the next block.
    const int count = toAudio.size();
    NoteEvent event;
    for (int i = 0; i < count && toAudio.pop(event); ++i)
    {
        // Example: four events in 512 samples land at 0, 128, 256 and 384. The 64-bit product
        // keeps i times numSamples from overflowing.
        const int position = numSamples > 0 ? (int)((juce::int64)i * numSamples / count) : 0;
        const juce::uint8 bytes[] = {event.status, event.note, event.velocity};
        midi.addEvent(bytes, event.size, position);
    }
}

bool KeyboardBridge::postFromEditor(const juce::MidiMessage& message) noexcept
{
    const int size = message.getRawDataSize();
    const auto* data = message.getRawData();
    if (size < 2 || size > 3 || data[0] < 0x80 || data[0] >= 0xf0)
        return false;
    const int expectedSize = ((data[0] & 0xf0) == 0xc0 || (data[0] & 0xf0) == 0xd0) ? 2 : 3;
    if (size != expectedSize || data[1] > 127 || (size == 3 && data[2] > 127))
        return false;

    const bool isNote = (data[0] & 0xe0) == 0x80;
    // Only notes may take the last slotsKeptForNotes free slots.
    if (!isNote && toAudio.freeSpace() <= slotsKeptForNotes)
        return false;
    return toAudio.push({data[0], data[1], size == 3 ? data[2] : (juce::uint8)0, (juce::uint8)size});
}

void KeyboardBridge::updateDisplay()
{
    NoteEvent event;
    showingIncoming = true;
    while (toDisplay.pop(event))
    {
        const int channel = (event.status & 0x0f) + 1;
        const bool isNoteOn = (event.status & 0xf0) == 0x90 && event.velocity > 0;
        if (isNoteOn)
            state.noteOn(channel, event.note, (float)event.velocity / 127.0f);
        else
            state.noteOff(channel, event.note, (float)event.velocity / 127.0f);
    }
    showingIncoming = false;
}
