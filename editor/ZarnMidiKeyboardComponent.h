#pragma once

#include "look/MelatoninShadow.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

// The on-screen MIDI keyboard of the keyboard strip, played with the mouse while MPE is off. It
// plays through the processor's keyboard state, whose notes the processor's keyboard bridge hands
// to the audio thread without a lock. Black keys cast a soft shadow (rendered once per size), and
// shadows fall on the keys from above and at both ends.
class ZarnMidiKeyboardComponent : public juce::MidiKeyboardComponent
{
public:
    explicit ZarnMidiKeyboardComponent(juce::MidiKeyboardState& state);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                       bool isOver, juce::Colour noteFillColour) override;

    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusLost(juce::Component::FocusChangeType cause) override;

    std::unique_ptr<juce::Image> blackKeyShadowImage;
    MelatoninShadow topShadow{{juce::Colour(0x66000000), 28, {0, 8}, 0}};
    MelatoninShadow leftShadow{{juce::Colour(0x66000000), 17, {0, 0}, 0}};
    MelatoninShadow rightShadow{{juce::Colour(0x66000000), 17, {0, 0}, 0}};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnMidiKeyboardComponent)
};
