/*
 * Draws the MPE keyboard's white and black keys through one shared routine, `drawKey`, which fills
 * a rounded rectangle and outlines it. The fill and outline colours are derived from the
 * component's colour ids each time they are drawn, so colour changes apply at the next repaint.
 * Only the C keys carry a note-name label.
 */
#include "editor/ZarnMpeKeyboardComponent.h"

ZarnMpeKeyboardComponent::ZarnMpeKeyboardComponent(juce::MPEInstrument& instrument)
    : juce::MPEKeyboardComponent(instrument, juce::KeyboardComponentBase::horizontalKeyboard)
{
}

juce::Colour ZarnMpeKeyboardComponent::keyFillColour() const
{
    const auto c = findColour(blackNoteColourId);
    // Each channel is scaled and truncated: 200 becomes 196, and 0 stays 0.
    const auto darken = [](juce::uint8 v) { return (juce::uint8)((float)v * 0.9803922f); };
    return juce::Colour(darken(c.getRed()), darken(c.getGreen()), darken(c.getBlue()), c.getAlpha());
}

juce::Colour ZarnMpeKeyboardComponent::keyOutlineColour() const
{
    return findColour(textLabelColourId).withAlpha((juce::uint8)0x99);
}

void ZarnMpeKeyboardComponent::drawKey(juce::Graphics& g, juce::Rectangle<float> key)
{
    g.setColour(keyFillColour());
    g.fillRoundedRectangle(key, 4.0f);
    g.setColour(keyOutlineColour());
    g.drawRoundedRectangle(key, 4.0f, 1.0f);
}

void ZarnMpeKeyboardComponent::drawWhiteKey(int midiNoteNumber, juce::Graphics& g,
                                            juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), kw = area.getWidth(), kh = area.getHeight();
    // The key is raised 4 pixels and made 3 taller, so its top rounded corners sit above the strip
    // and its bottom edge ends 1 pixel higher.
    drawKey(g, {x, y - 4.0f, kw, kh + 3.0f});

    // Only C keys are labelled: note 48 passes, 49 returns here.
    if (midiNoteNumber % 12 != 0)
        return;
    g.setColour(keyOutlineColour());
    // Label height is 90% of the key width, at most 12 points, and squeezed to 80% width.
    g.setFont(juce::Font().withPointHeight(std::min(getKeyWidth() * 0.9f, 12.0f)).withHorizontalScale(0.8f));
    // The label box is inset 1 pixel at the left and 2 at the bottom, clamped at zero for tiny
    // keys.
    g.drawText(juce::MidiMessage::getMidiNoteName(midiNoteNumber, true, true, getOctaveForMiddleC()),
               juce::Rectangle<float>(x + 1.0f, y, std::max(kw - 1.0f, 0.0f), std::max(kh - 2.0f, 0.0f)),
               juce::Justification::centredBottom, false);
}

void ZarnMpeKeyboardComponent::drawBlackKey(int, juce::Graphics& g, juce::Rectangle<float> area)
{
    // The top drops by a sixth of the key height while the height stays, so a 60-high key starts
    // 10 lower and reaches 10 past its area.
    drawKey(g, {area.getX(), area.getY() + area.getHeight() / 6.0f, area.getWidth(), area.getHeight()});
}
