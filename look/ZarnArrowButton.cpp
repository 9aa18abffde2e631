/*
 * Implements the arrow tab. In momentary mode the mouse handlers switch the toggle state
 * themselves: on at press and off at release, each with a synchronous notification. Otherwise they
 * pass the events to the framework button, which toggles on click. paintButton draws a rounded tab
 * mixed from the theme colours and puts the arrowPath triangle on top.
 */
#include "look/ZarnArrowButton.h"

#include "look/ZarnLookAndFeel.h"

ZarnArrowButton::ZarnArrowButton() : juce::Button(juce::String()) {}

ZarnArrowButton::~ZarnArrowButton() = default;

void ZarnArrowButton::initialize(int newDirection, bool isMomentary, bool)
{
    direction = (juce::uint8)newDirection;
    momentary = isMomentary;
    isDown = false;
    setClickingTogglesState(true);
    setWantsKeyboardFocus(false);
}

void ZarnArrowButton::mouseDown(const juce::MouseEvent& e)
{
    // isDown is set on every press, including non-momentary ones, so both kinds ignore a second
    // press until mouseUp clears it.
    if (isDown)
        return;
    isDown = true;

    if (!momentary)
    {
        juce::Button::mouseDown(e);
        return;
    }
    setToggleState(true, juce::sendNotificationSync);
    repaint();
}

void ZarnArrowButton::mouseUp(const juce::MouseEvent& e)
{
    isDown = false;

    if (!momentary)
    {
        juce::Button::mouseUp(e);
        return;
    }
    setToggleState(false, juce::sendNotificationSync);
    repaint();
}

bool ZarnArrowButton::keyPressed(const juce::KeyPress&)
{
    return false;
}

juce::Path ZarnArrowButton::arrowPath(float w, float h, juce::uint8 dir)
{
    juce::Path arrow;
    // For a 20 by 30 tab pointing right, the tip is at (15, 15) and the base runs at x 5 from y
    // 22.5 to 7.5. That makes the triangle w - 10 wide and w - 5 tall.
    if (dir == 0)
        arrow.addTriangle(w - 5.0f, h / 2.0f, 5.0f, (h + w) / 2.0f - 2.5f, 5.0f, (h - w) / 2.0f + 2.5f);
    else
        arrow.addTriangle(5.0f, h / 2.0f, w - 5.0f, (h + w) / 2.0f - 2.5f, w - 5.0f, (h - w) / 2.0f + 2.5f);
    return arrow;
}

void ZarnArrowButton::paintButton(juce::Graphics& g, bool, bool)
{
    const auto panel = findColour(ZarnLookAndFeel::panelColourId);
    const auto foreground = findColour(ZarnLookAndFeel::foregroundColourId);
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();

    // The tab runs 5 pixels past the edge it meets its neighbour on, so only the pointing side is
    // rounded once the overhang is clipped.
    g.setColour(foreground.interpolatedWith(panel, 0.8f));
    if (direction == 0)
        g.fillRoundedRectangle(-5.0f, 0.0f, w + 5.0f, h, 5.0f);
    else
        g.fillRoundedRectangle(0.0f, 0.0f, w + 5.0f, h, 5.0f);

    // contrasting(0.3f) pushes the foreground toward black or white while toggled on; an amount of
    // 0 leaves the foreground as it is.
    g.setColour(foreground.contrasting(getToggleState() ? 0.3f : 0.0f));
    g.fillPath(arrowPath(w, h, direction));
}
