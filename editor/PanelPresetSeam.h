#pragma once

// The preset strip of the editor panel (preset field with its menu and the two stepping arrows)
// and the panel's own file-dialog holder for the save icon. The code that sets them up and drives
// them is in ZarnScalableComponentPresets.cpp.

#include "presets/PresetBrowser.h"
#include "presets/PresetComponent.h"

using PanelPresetComponent = PresetComponent;
using PanelPresetDialogs = PresetBrowser;
