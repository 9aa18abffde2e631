#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The on-screen MPE keyboard of the keyboard strip, shown while MPE is on: the framework's MPE
// keyboard (strike, glide sideways for pitch, up and down for timbre) with keys drawn as rounded
// outlines in the theme's accent colour.
//
// It plays into an instrument of the editor's own, never the processor's (see
// ZarnKeyboardComponent). That instrument's layout changes only while no MPE keyboard is built on
// it: the strip builds a new keyboard after each change, so a layout change has nothing left to do
// here.
class ZarnMpeKeyboardComponent : public juce::MPEKeyboardComponent
{
public:
    explicit ZarnMpeKeyboardComponent(juce::MPEInstrument& instrument);

    // The fill of every key: the black-note colour darkened by 0.02 per channel.
    juce::Colour keyFillColour() const;
    // The key outlines and labels: the text-label colour at alpha 0x99.
    juce::Colour keyOutlineColour() const;

private:
    void drawWhiteKey(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area) override;
    void drawBlackKey(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area) override;
    // The framework's handler would post a message holding a raw pointer to this keyboard.
    void zoneLayoutChanged() override {}

    void drawKey(juce::Graphics& g, juce::Rectangle<float> key);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnMpeKeyboardComponent)
};
