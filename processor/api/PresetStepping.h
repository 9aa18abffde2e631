#pragma once

#include "processor/api/PresetSelectorInterface.h"

// Loads the preset `delta` places after the current one of `loader` (message thread). The engine
// turns "presetup" and "presetdown" into calls of such a function; the processor hands it the one
// that walks the preset folder.
using PresetStepFunction = void (*)(int delta, PresetSelectorInterface& loader);
