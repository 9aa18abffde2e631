#pragma once

#include "processor/api/PresetSelectorInterface.h"

// Loads the preset `delta` places after the current one of `loader` (message thread). The engine
// turns "presetup" and "presetdown" into calls of such a function; the processor hands it the one
// that walks the preset folder. False when it could not step yet (the folder is still being read):
// the engine asks again on a later timer run.
using PresetStepFunction = bool (*)(int delta, PresetSelectorInterface& loader);
