/*
 * Provides a flat button used as a toggle or a momentary switch. A toggle leaves the press and
 * release to the framework, which flips the state on click. A momentary button sets itself on at
 * the press and off at the release, each time with notification. `paintButton` draws only from the
 * toggle state, using `fillColour` and the MPE text and background colours.
 */
#include "editor/ZarnMpeButtonComponent.h"

#include "editor/MpeColors.h"
#include "look/ZarnLookAndFeelBase.h"

ZarnMpeButtonComponent::ZarnMpeButtonComponent(const juce::String& text, bool isMomentary)
    : juce::Button(text), momentary(isMomentary), caption(text)
{
    setButtonText(text);
    // Toggles flip on click; momentary buttons override both mouse handlers, so this only affects
    // toggles.
    setClickingTogglesState(true);
    setWantsKeyboardFocus(false);
}

void ZarnMpeButtonComponent::mouseDown(const juce::MouseEvent& event)
{
    if (!momentary)
    {
        juce::Button::mouseDown(event);
        return;
    }
    // Setting the state with notification fires the click handler, just as a click would.
    setToggleState(true, juce::sendNotification);
    repaint();
}

void ZarnMpeButtonComponent::mouseUp(const juce::MouseEvent& event)
{
    if (!momentary)
    {
        juce::Button::mouseUp(event);
        return;
    }
    setToggleState(false, juce::sendNotification);
    repaint();
}

juce::Colour ZarnMpeButtonComponent::fillColour(bool on)
{
    // On blends the text colour 30% toward the background, so it stays light; off blends 80%, so
    // it is dark.
    return MpeColors::Text.interpolatedWith(MpeColors::ButtonBackground, on ? 0.3f : 0.8f);
}

void ZarnMpeButtonComponent::paintButton(juce::Graphics& g, bool, bool)
{
    const bool on = getToggleState();
    g.setColour(fillColour(on));
    g.fillRect(getLocalBounds());

    g.setColour(on ? MpeColors::ButtonBackground : MpeColors::Text);
    g.setFont(
        ZarnLookAndFeelBase::getFont(18.0f, juce::Font::plain, ZarnLookAndFeelBase::ZarnDefaultFontName));
    // Up to two lines, so captions containing a line break such as "BIPOLAR\nTIMBRE" fit.
    g.drawFittedText(caption, getLocalBounds(), juce::Justification::centred, 2);
}
