#pragma once

// The preset browser of the editor panel, created hidden and opened by the browser icon. Until its
// class exists the panel holds a stand-in of this type; the code that creates and opens it is in
// ZarnScalableComponentBrowser.cpp.

#include <juce_gui_basics/juce_gui_basics.h>

using PanelPresetBrowser = juce::Component;
