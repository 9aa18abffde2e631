#pragma once

// The keyboard strip (on-screen keyboards and wheels) and the MPE settings panel of the editor
// panel; the code that builds, places, colours and shows them is in
// ZarnScalableComponentKeyboard.cpp.

#include "editor/ZarnKeyboardComponent.h"
#include "editor/ZarnMpeSettingsComponent.h"

using PanelKeyboardStrip = ZarnKeyboardComponent;
using PanelMpeSettingsPanel = ZarnMpeSettingsComponent;
