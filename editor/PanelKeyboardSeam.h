#pragma once

// The keyboard strip (on-screen keyboards and wheels) and the MPE settings panel of the editor
// panel. Until their classes exist the panel holds stand-ins of these types; the code that builds,
// places, colours and shows them is in ZarnScalableComponentKeyboard.cpp.

#include <juce_gui_basics/juce_gui_basics.h>

using PanelKeyboardStrip = juce::Component;
using PanelMpeSettingsPanel = juce::Component;
