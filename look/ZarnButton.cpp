/*
 * Implements the own-coloured text button. Momentary buttons drive the toggle state from mouse
 * down and up themselves, while others use the framework's click toggling. paintButton fills the
 * bounds and centres the caption in the two stored colours.
 */
#include "look/ZarnButton.h"

#include "look/ZarnLookAndFeelBase.h"

ZarnButton::ZarnButton(const juce::String& text, bool isMomentary) : juce::Button(juce::String())
{
    setButtonText(text);
    caption = text;
    momentary = isMomentary;
    setClickingTogglesState(true);
    setWantsKeyboardFocus(false);
}

ZarnButton::~ZarnButton() = default;

void ZarnButton::setBackgroundColour(juce::Colour colour)
{
    backgroundColour = colour;
}

void ZarnButton::mouseDown(const juce::MouseEvent& e)
{
    if (!momentary)
    {
        juce::Button::mouseDown(e);
        return;
    }
    // There is no guard against a repeated press here, so each mouse down notifies the listeners
    // again.
    setToggleState(true, juce::sendNotificationSync);
    repaint();
}

void ZarnButton::mouseUp(const juce::MouseEvent& e)
{
    if (!momentary)
    {
        juce::Button::mouseUp(e);
        return;
    }
    setToggleState(false, juce::sendNotificationSync);
    repaint();
}

void ZarnButton::paintButton(juce::Graphics& g, bool, bool)
{
    const bool on = getToggleState();

    // The field is the text colour moved toward the background: 30 % of the way when on, 80 % when
    // off. With the default light text on a dark ground, the on field is therefore the lighter
    // one.
    g.setColour(textColour.interpolatedWith(backgroundColour, on ? 0.3f : 0.8f));
    g.fillRect(getLocalBounds());

    g.setColour(on ? backgroundColour : textColour);
    g.setFont(ZarnLookAndFeelBase::getFont(fontHeight, juce::Font::plain,
                                           ZarnLookAndFeelBase::ZarnDefaultFontName));
    // The caption gets at most two lines; drawFittedText squashes or truncates anything longer.
    g.drawFittedText(caption, getLocalBounds(), juce::Justification::centred, 2);
}
