#pragma once

// The preset strip of the editor panel (preset field with its menu and the two stepping arrows)
// and the panel's own file-dialog holder for the save icon. Until their classes exist the panel
// holds stand-ins of these types; the code that sets them up and drives them is in
// ZarnScalableComponentPresets.cpp.

#include <juce_gui_basics/juce_gui_basics.h>

using PanelPresetComponent = juce::Component;

struct PanelPresetDialogsStandIn
{
};
using PanelPresetDialogs = PanelPresetDialogsStandIn;
