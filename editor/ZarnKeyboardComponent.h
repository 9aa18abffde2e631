#pragma once

#include "editor/MpeKeyboardMidiSender.h"
#include "editor/ZarnMidiKeyboardComponent.h"
#include "editor/ZarnModulationSlider.h"
#include "editor/ZarnMpeKeyboardComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <memory>

class KeyboardBridge;
class ZarnDisplayParemterChangedCallback;
class ZarnMpeProcessor;
class ZarnSliderAttachment;

// The keyboard strip at the bottom of the panel: the pitch and modulation wheels on the left, an
// on-screen keyboard on the right. The MIDI keyboard shows while MPE is off, the MPE keyboard while
// it is on; a 500 ms timer follows the mode the processor last requested.
//
// The MPE keyboard never touches the processor's instrument, which belongs to the audio thread: it
// plays an instrument of the editor's own, whose zone layout the timer mirrors from the processor
// on the message thread, and whose notes and expression reach the audio thread as MIDI through the
// keyboard bridge (see MpeKeyboardMidiSender).
class ZarnKeyboardComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int timerPeriodMs = 500;
    static constexpr int lowestVisibleKey = 36;
    static constexpr float designKeyWidth = 36.0f;

    ZarnKeyboardComponent(juce::MidiKeyboardState& keyboardState, ZarnMpeProcessor& mpeProcessor,
                          KeyboardBridge& keyboardBridge, juce::AudioProcessorValueTreeState& noHostTree,
                          ZarnDisplayParemterChangedCallback* display);
    ~ZarnKeyboardComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // Follows the processor's MPE mode: wheel looks, which keyboard shows, the mirrored layout.
    void timerCallback() override;

    // Gives the keyboards their colours from `accentColour` and `backgroundColour`.
    void refreshColours();

    // The key width of the current layout (the strip's width shared among whole keys of about 36).
    float getKeyWidth() const noexcept { return keyWidth; }
    // The width of the keyboards' octave scroll buttons at either end: wide enough to hit, a part of
    // a key so they cover little of the first and last key.
    int getScrollButtonWidth() const noexcept
    {
        return std::max(minScrollButtonWidth, (int)(0.4f * keyWidth));
    }
    static constexpr int minScrollButtonWidth = 12;
    // The keyboard that shows at present.
    juce::KeyboardComponentBase& visibleKeyboard();

    ZarnMpeProcessor& mpeProcessor;
    // The editor's own MPE instrument, played by the MPE keyboard on the message thread only.
    juce::MPEInstrument keyboardInstrument;
    MpeKeyboardMidiSender mpeMidiSender;
    ZarnMidiKeyboardComponent midiKeyboard;
    // Rebuilt whenever the mirrored layout changes (see ZarnMpeKeyboardComponent).
    std::unique_ptr<ZarnMpeKeyboardComponent> mpeKeyboard;
    ZarnModulationSlider modulationWheel;
    ZarnModulationSlider pitchWheel;
    std::unique_ptr<ZarnSliderAttachment> modulationWheelAttachment;
    std::unique_ptr<ZarnSliderAttachment> pitchWheelAttachment;
    juce::Colour accentColour{0xff777777};
    juce::Colour backgroundColour{0xff1c1c1e};

private:
    // The layout the editor's instrument mirrors: -1 for MPE off, else the master pitch-bend range.
    int wantedLayout() const;
    void mirrorLayout(int layout);
    void setUpMpeKeyboard();
    void applyMpeKeyboardColours();
    juce::Colour scrollArrowColour() const;

    int mirroredLayout = -1;
    float keyWidth = designKeyWidth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnKeyboardComponent)
};
