#pragma once

#include "look/FilmStripKnob.h"
#include "look/FilmStripKnobHorizontal.h"
#include "look/ImageSlider.h"
#include "look/ZarnLookAndFeel.h"
#include "support/ImageHarness.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <type_traits>

// Shared set-up of the control tests: the editor look as default look with a fixed theme, and
// synthetic mouse events.
namespace ControlsTest
{
const juce::Colour panelColour(0xff919090);
const juce::Colour foregroundColour(0xff333232);

// Installs the editor look (fonts resolve to the embedded faces) with a fixed panel and
// foreground colour, as the editor's colour theme would.
inline ZarnLookAndFeel& installTheme(juce::Colour panel = panelColour,
                                     juce::Colour foreground = foregroundColour)
{
    auto* look = ZarnLookAndFeel::singletonHolder.get();
    if (&juce::LookAndFeel::getDefaultLookAndFeel() != look)
        look->makeDefault();
    look->setColour(ZarnLookAndFeel::panelColourId, panel);
    look->setColour(ZarnLookAndFeel::foregroundColourId, foreground);
    return *look;
}

// The editor's configuration of its three slider kinds (no text box, style, size, drag
// distance), with a 0..1 range and the given value.
template <typename SliderType> void setUpLike(SliderType& slider, double value)
{
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.setWantsKeyboardFocus(false);
    slider.setRange(0.0, 1.0);
    if constexpr (std::is_same_v<SliderType, FilmStripKnob>)
    {
        slider.setSliderStyle(juce::Slider::RotaryVerticalDrag);
        slider.setSize(44, 44);
        slider.setMouseDragSensitivity(slider.stepCount == 4 ? 100 : 250);
    }
    else if constexpr (std::is_same_v<SliderType, FilmStripKnobHorizontal>)
    {
        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        slider.setSize(44, 14);
    }
    else
    {
        slider.setSliderStyle(juce::Slider::LinearVertical);
        slider.setSize(40, 127);
        slider.setSliderSnapsToMousePosition(false);
        slider.travel = 77;
        slider.setMouseDragSensitivity(slider.positionCount > 0 ? 30 : 90);
    }
    slider.setValue(value, juce::dontSendNotification);
}

// A mouse event on `component` at `position` for a press that started at `downPosition`.
inline juce::MouseEvent
mouseAt(juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
        juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, downPosition, now, clicks, position != downPosition);
}

inline juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position)
{
    return mouseAt(component, position, position);
}

inline juce::ModifierKeys shiftDrag()
{
    return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
}

// Counts the clicks a button sends and remembers the toggle state seen by each.
struct ClickRecorder : juce::Button::Listener
{
    std::vector<bool> states;
    int stateChanges = 0;
    void buttonClicked(juce::Button* b) override { states.push_back(b->getToggleState()); }
    void buttonStateChanged(juce::Button*) override { ++stateChanges; }
};

inline bool near(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance &&
           std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace ControlsTest
