/*
 * A flat bottom-bar button that paints itself and shows each click as a 200 ms flash. `clicked()`
 * forces the toggle state on and starts the timer, and `timerCallback()` turns it off again and
 * repaints. `paintButton` draws the pressed look while the mouse holds the button down or while
 * the flash lasts, and greys the caption when the button is disabled.
 */
#include "presets/ZarnFileBrowserTextButtonComponent.h"

#include "look/ZarnLookAndFeelBase.h"

ZarnFileBrowserTextButtonComponent::ZarnFileBrowserTextButtonComponent() : juce::Button(juce::String()) {}

ZarnFileBrowserTextButtonComponent::~ZarnFileBrowserTextButtonComponent()
{
    // Stopping the timer keeps a pending flash from firing on a destroyed button.
    stopTimer();
}

void ZarnFileBrowserTextButtonComponent::clicked()
{
    if (!flashOnClick)
        return;
    // A click on a button that still flashes has just switched it off; it flashes again from here.
    setToggleState(true, juce::dontSendNotification);
    // A second click during a flash restarts the full 200 ms.
    startTimer(flashMs);
}

void ZarnFileBrowserTextButtonComponent::timerCallback()
{
    stopTimer();
    // Cleared without notification, so the end of a flash triggers no handler.
    setToggleState(false, juce::dontSendNotification);
    repaint();
}

void ZarnFileBrowserTextButtonComponent::paintButton(juce::Graphics& g, bool, bool isButtonDown)
{
    const bool down = isButtonDown || getToggleState();
    const juce::Colour light(0xffaaaaaa);
    const juce::Colour dark(0xff121212);

    // The resting background is the light colour mixed 80% towards the dark one; while pressed,
    // the background is fully light.
    g.setColour(down ? light : light.interpolatedWith(dark, 0.8f));
    // The fill starts one pixel in from the top-left corner.
    g.fillRect(juce::Rectangle<float>(1.0f, 1.0f, (float)getWidth() - 1.0f, (float)getHeight() - 1.0f));

    // isEnabled() is false also when a parent is disabled.
    g.setColour(!isEnabled() ? juce::Colour(0xff777777) : down ? dark : light);
    g.setFont(ZarnLookAndFeelBase::getFont(19.0f * scale, juce::Font::plain,
                                           ZarnLookAndFeelBase::ZarnDefaultFontName));
    // The caption keeps 4 pixels clear on each side and is cut off when it does not fit.
    g.drawText(caption, juce::Rectangle<float>(4.0f, 0.0f, (float)getWidth() - 8.0f, (float)getHeight()),
               juce::Justification::centred, true);
}
