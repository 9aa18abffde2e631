#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "processor/api/MpeExpressionSource.h"
#include "processor/api/MpeNoteState.h"
#include "processor/MpeNoteTracker.h"
#include "processor/api/MpeSettings.h"

#include <atomic>
#include <functional>
#include <vector>

class ZarnMpeInterface;

// MIDI Polyphonic Expression input. The per-sample MIDI dispatch hands every incoming event to
// `mpeInstrument` first; as the tracker's listener this object starts and stops notes on its note
// target (the engine's voice controller) and keeps one expression record per MIDI note, which the
// voice playing that key steps and reads.
//
// MPE is off while the tracker is in legacy mode; then every expression callback returns at once
// and notes take the ordinary MIDI path.
//
// Threads. The listener callbacks, the record setters and processPendingChanges() run on the audio
// thread. Switching MPE on or off and changing the master range (parameterChanged, setZone,
// setLegacyMode) may come from any thread: they only post a request, which the audio thread carries
// out at the start of its next dispatched sample (processPendingChanges): the tracker releases
// its notes, changes mode, and the note target ends every note. isMpeEnabled() answers the latest
// request at once, on any thread.
class ZarnMpeProcessor : public MpeNoteTracker::Listener,
                         public juce::AudioProcessorValueTreeState::Listener,
                         public juce::ActionBroadcaster,
                         public MpeExpressionSource
{
public:
    static constexpr int numNoteStates = 128;
    // Per-note pitch-bend range of the MPE zone, in semitones.
    static constexpr int perNotePitchbendRange = 48;
    static constexpr int numMemberChannels = 15;
    // The action message telling the MPE settings panel to re-read the settings block.
    static constexpr const char* stateChangedMessage = "StateChanged";

    ZarnMpeProcessor();
    ~ZarnMpeProcessor() override;

    //==============================================================================
    // MpeNoteTracker::Listener (audio thread, while the dispatch feeds the tracker).
    void noteAdded(juce::MPENote newNote) override;
    void notePressureChanged(juce::MPENote changedNote) override;
    void notePitchbendChanged(juce::MPENote changedNote) override;
    void noteTimbreChanged(juce::MPENote changedNote) override;
    void noteKeyStateChanged(juce::MPENote) override {}
    void noteReleased(juce::MPENote finishedNote) override;

    // "mpeEnabled" (>= 0.5 is on) and "controlbenderdco" (master range = value x steps, rounded).
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    // Record setters (audio thread). All but setMpeMasterPitchbend return at once while MPE is off.
    // Values are made finite and limited to their range before they reach a record.
    virtual void setMpePressure(int note, float value);        // 0..1, through the pressure curve
    virtual void setMpeNotePitchbend(int note, float value);   // semitones
    virtual void setMpeMasterPitchbend(int note, float value); // -1..1
    virtual void setMpeTimbre(int note, float value);          // -1..1

    //==============================================================================
    // Mode changes, any thread: each posts a request for the audio thread (see above).
    // Switches MPE on: one lower zone of 15 member channels, per-note range 48, master range
    // limited to 0..96.
    void setZone(int masterPitchbendRange);
    // Switches MPE off (legacy mode, pitch-bend range 1, channels 1 to 16).
    void setLegacyMode();
    // The mode last requested; true = MPE on. Safe on any thread (the editor polls this).
    bool isMpeEnabled() const noexcept { return mpeRequested.load(std::memory_order_acquire); }

    // Audio thread, at the start of every dispatched sample (before any event of that sample goes
    // to the tracker): carries out a pending mode change. One relaxed atomic load when idle.
    void processPendingChanges() noexcept
    {
        if (pendingZoneRequest.load(std::memory_order_relaxed) != noRequest)
            applyPendingChange();
    }

    // Audio thread: hands one incoming MIDI event to the tracker, after any pending mode change
    // (so an event that follows a switch is already read in the new mode). With MPE off the
    // tracker has nothing to do for the synthesizer (every callback returns at once), so the event
    // is not handed to it: a zone-layout RPN must not take it out of legacy mode behind the
    // "mpeEnabled" parameter.
    void processNextMidiEvent(const juce::MidiMessage& message) noexcept
    {
        processPendingChanges();
        if (!mpeInstrument.isLegacyModeEnabled())
            mpeInstrument.processNextMidiEvent(message);
    }

    // Audio thread: whether the tracker is in legacy mode right now (MPE off for the dispatch).
    bool isLegacyMode() const noexcept { return mpeInstrument.isLegacyModeEnabled(); }

    //==============================================================================
    // Rate set-up of every record (construction and every sample-rate change; audio thread once
    // processing runs). Each record's smoothed bend restarts at 0.
    void setSampleRate(float rate) noexcept;

    // The record of a MIDI note; a note outside 0..127 gets a neutral record that nobody writes.
    MpeNoteState& getNoteState(int note) noexcept final
    {
        return (note >= 0 && note < numNoteStates) ? noteStates[(size_t)note] : neutralState;
    }

    // The zone's master pitch bend, 0..1 with 0.5 = centre (audio thread).
    float getMasterBend() const noexcept { return masterBend; }

    const MpeSettings& getMpeSettings() const noexcept final { return mpeSettings; }

    // Tells the MPE settings panel to re-read the settings block (after a preset load).
    void sendStateChanged() { sendActionMessage(stateChangedMessage); }

    // The pressure curve: s <= 0.5 bends toward p^2, s > 0.5 toward 2p - p^2; s = 0.5 is linear.
    static float applyPressureCurve(float pressure, float scale) noexcept;
    // The tracker's 14-bit values as 0..1 and -1..1.
    static float toUnsigned(const juce::MPEValue& value) noexcept;
    static float toSigned(const juce::MPEValue& value) noexcept;

    //==============================================================================
    // The MPE note tracker (legacy mode = MPE off). The dispatch feeds it on the audio thread; its
    // mode is changed only by processPendingChanges() there. It has no lock: other threads (the
    // editor) poll isMpeEnabled() instead of reading it.
    MpeNoteTracker mpeInstrument;

    // The engine's voice controller; set by the processor core before audio runs.
    ZarnMpeInterface* noteTarget = nullptr;
    // Raised after every mode change request (set by the processor core before audio runs): the
    // engine's wake flag, so that a run of samples without events stops for the request at once.
    std::atomic<bool>* wakeOnRequest = nullptr;

    // The user's settings (the MPE panel and the state reader and writer use them directly).
    MpeSettings mpeSettings;

    // One record per MIDI note, index = note number.
    std::vector<MpeNoteState> noteStates;

    // The zone's master pitch bend as 0..1 (0.5 = centre); read by the MIDI dispatch.
    float masterBend = 0.5f;

    // The MPE panel's "LOCK": while set, preset loads keep the settings block.
    std::atomic<bool> settingsLocked{false};

    // Sets the "mpeEnabled" parameter (filled by the processor core; called by the MPE panel).
    std::function<void(bool)> mpeEnabledCallback;

private:
    static constexpr int noRequest = -2;
    static constexpr int legacyRequest = -1;

    void requestZoneChange(int request) noexcept;
    void applyPendingChange() noexcept;
    void releaseAllTargetNotes() noexcept;

    // noRequest, legacyRequest or the master range (0..96) of a zone to set up.
    std::atomic<int> pendingZoneRequest{noRequest};
    std::atomic<bool> mpeRequested{false};

    MpeNoteState neutralState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnMpeProcessor)
};
