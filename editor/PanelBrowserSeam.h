#pragma once

// The preset browser of the editor panel, created hidden and opened by the browser icon; the code
// that creates and opens it is in ZarnScalableComponentBrowser.cpp.

#include "presets/ZarnPresetBrowserComponent.h"

using PanelPresetBrowser = ZarnPresetBrowserComponent;
