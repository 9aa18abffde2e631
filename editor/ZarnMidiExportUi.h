#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ZarnCore;

// The "MIDI DRAG & DROP" box: dragging from it writes the sequencer pattern (the steps in use) as
// a MIDI file into the temporary folder and hands that file to the desktop as an external file
// drag, so the pattern can be dropped onto a host's track. One file per press: the framework
// reports every mouse move of the gesture, and only the first one exports.
class ZarnMidiExportUi : public juce::Label
{
public:
    ZarnMidiExportUi();
    ~ZarnMidiExportUi() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // Writes the pattern file for a drag; an empty File when nothing could be written.
    juce::File exportPattern() const;

    ZarnCore* core = nullptr; // not owned
    // Where the pattern files go (the system's temporary folder).
    juce::File exportFolder;
    // Hands a written file to the desktop; replaceable so that a drag can be observed.
    std::function<void(const juce::File&)> startExternalDrag;

private:
    bool exportedThisPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnMidiExportUi)
};
