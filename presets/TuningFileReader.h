#pragma once

#include <juce_core/juce_core.h>

#include <array>

class ParamHelper;
class ZarnPropertiesBase;

// "*.tun" tuning files: the note lines of their "[Exact Tuning]" section (or, without one, of their
// "[Tuning]" section), each "note <number> = <cents>", turned into the engine's 128-entry table of
// pitches in semitones. Everything the file does not set stays twelve-tone equal temperament.
namespace TuningFileReader
{
constexpr int numNotes = 128;
// No real tuning file comes near this; a larger file is treated as unreadable rather than pulled
// into memory on the message thread.
constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;
// The highest pitch taken from a file: an octave above the top MIDI note's pitch and more is no
// tuning a synthesizer can play, and nothing above it may reach the oscillators.
constexpr float maxPitchSemitones = 256.0f;

using Table = std::array<float, numNotes>;

// Pitch n for note n.
Table identity();

// The table a file's text describes: no side effects, never fails.
Table parse(const juce::String& text);

// The file's whole text (a byte-order mark is honoured), or "" for a file that cannot be read, is no
// regular file (a FIFO or a device, which are never waited for) or is larger than maxFileBytes.
juce::String readText(const juce::File& file);

// Loads `file` into the engine's tuning: clears the tuning lock, replaces the whole table and names
// the tuning after the file. A file that cannot be read (as for readText) changes none of these and
// is remembered as the unread tuning file instead; false then. Either way the file's place is
// remembered for the next tuning dialog in the "tuningDirectory" setting. Defined with the browser
// (TuningFileLoad.cpp).
bool load(const juce::File& file, ParamHelper& paramHelper, ZarnPropertiesBase& properties);
} // namespace TuningFileReader
