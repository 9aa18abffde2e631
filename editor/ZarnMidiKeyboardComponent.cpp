/*
 * Draws the mouse-only MIDI keyboard with shadows. `paint` lets the framework draw the keys, then
 * lays soft shadows along the top and both ends. `drawBlackNote` builds one shadow image sized
 * from the first black key it draws, keeps it until `resized` discards it, and stamps it under
 * every raised black key. Key presses and key-state changes are refused, so typed letters reach
 * the host instead of sounding.
 */
#include "editor/ZarnMidiKeyboardComponent.h"

namespace
{
// The shadow renderer takes a path, so each shadow area is wrapped as a one-rectangle path.
juce::Path rectanglePath(float x, float y, float w, float h)
{
    juce::Path path;
    path.addRectangle(x, y, w, h);
    return path;
}
} // namespace

ZarnMidiKeyboardComponent::ZarnMidiKeyboardComponent(juce::MidiKeyboardState& state)
    : juce::MidiKeyboardComponent(state, juce::KeyboardComponentBase::horizontalKeyboard)
{
    // The keyboard is played with the mouse only: letters typed into the editor (or meant for the
    // host) must never sound.
    clearKeyMappings();
}

void ZarnMidiKeyboardComponent::paint(juce::Graphics& g)
{
    juce::MidiKeyboardComponent::paint(g);

    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    // The top band spans from 30 above to 10 below the top edge and reaches 20 past each end, so
    // only its soft fringe falls on the keys; each end shadow is 12 wide, centred on the edge.
    topShadow.render(g, rectanglePath(-20.0f, -30.0f, w + 40.0f, 40.0f));
    leftShadow.render(g, rectanglePath(-6.0f, -6.0f, 12.0f, h + 12.0f));
    rightShadow.render(g, rectanglePath(w - 6.0f, -6.0f, 12.0f, h + 12.0f));
}

void ZarnMidiKeyboardComponent::resized()
{
    // The next black key drawn rebuilds the shadow at the new key size.
    blackKeyShadowImage.reset();
    juce::MidiKeyboardComponent::resized();
}

void ZarnMidiKeyboardComponent::drawBlackNote(int midiNoteNumber, juce::Graphics& g,
                                              juce::Rectangle<float> area, bool isDown, bool isOver,
                                              juce::Colour noteFillColour)
{
    const float x = area.getX(), y = area.getY(), kw = area.getWidth(), kh = area.getHeight();
    // Keys wholly outside the component, or a component or key of no size, draw nothing, so the
    // shadow is never built from an empty key.
    const bool overlapsKeyboard = x + kw > 0.0f && y + kh > 0.0f && x < (float)getWidth() &&
                                  y < (float)getHeight() && getWidth() > 0 && getHeight() > 0 && kw > 0.0f &&
                                  kh > 0.0f;
    if (!overlapsKeyboard)
        return;

    if (blackKeyShadowImage == nullptr)
    {
        // One shadow for every black key, until the next resize changes their size.
        auto image = std::make_unique<juce::Image>(juce::Image::ARGB, (int)kw + 20, (int)kh + 20, true);
        juce::Graphics shadowGraphics(*image);
        juce::Path key;
        key.addRoundedRectangle(10.0f, 10.0f, kw, kh, 2.0f);
        MelatoninShadow({{juce::Colour(0x45000000), 6, {4, 4}, 0}}).render(shadowGraphics, key);
        blackKeyShadowImage = std::move(image);
    }

    juce::MidiKeyboardComponent::drawBlackNote(midiNoteNumber, g, area, isDown, isOver, noteFillColour);

    // A pressed key draws no shadow, so it looks pushed in.
    if (!isDown)
        g.drawImageAt(*blackKeyShadowImage, (int)x - 10, (int)y - 10);
}

// Keys pass on to the host, whichever part of the strip has the focus.
bool ZarnMidiKeyboardComponent::keyPressed(const juce::KeyPress&)
{
    return false;
}

bool ZarnMidiKeyboardComponent::keyStateChanged(bool)
{
    return false;
}

void ZarnMidiKeyboardComponent::focusLost(juce::Component::FocusChangeType cause)
{
    juce::MidiKeyboardComponent::focusLost(cause);
}
