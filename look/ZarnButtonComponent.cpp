#include "look/ZarnButtonComponent.h"

#include "look/ZarnLookAndFeel.h"

ZarnButtonComponent::ZarnButtonComponent() : juce::Button(juce::String())
{
    setPaintingIsUnclipped(true);
}

ZarnButtonComponent::~ZarnButtonComponent() = default;

void ZarnButtonComponent::initialize(const juce::String& text, int isMomentary, bool)
{
    caption = text;
    momentary = isMomentary != 0;
    setClickingTogglesState(true);
    setWantsKeyboardFocus(false);
}

void ZarnButtonComponent::mouseDown(const juce::MouseEvent& e)
{
    if (!momentary)
    {
        juce::Button::mouseDown(e);
        return;
    }
    setToggleState(true, juce::sendNotificationSync);
    repaint();
}

void ZarnButtonComponent::mouseUp(const juce::MouseEvent& e)
{
    if (!momentary)
    {
        juce::Button::mouseUp(e);
        return;
    }
    setToggleState(false, juce::sendNotificationSync);
    repaint();
}

void ZarnButtonComponent::paintButton(juce::Graphics& g, bool, bool)
{
    if (invisible)
        return;
    const auto panel = findColour(ZarnLookAndFeel::panelColourId);
    const auto foreground = findColour(ZarnLookAndFeel::foregroundColourId);
    const bool on = getToggleState();

    auto fill = foreground.interpolatedWith(panel, 0.75f);
    if (on)
        fill = fill.interpolatedWith(foreground, 0.6f);

    g.setColour(fill);
    g.fillRoundedRectangle(0.0f, 0.0f, (float)getWidth(), (float)getHeight(), 4.0f);

    g.setColour(on ? panel : foreground);
    g.setFont(juce::Font("Verdana", 12.0f, juce::Font::bold).withHorizontalScale(0.8f));
    g.drawText(caption, getLocalBounds(), juce::Justification::centred, true);
}
