#pragma once

// The sequencer's members of the editor panel: the step editor, its "LOAD" button and the MIDI
// drag-out label. The code that builds, sets up and drives them is in
// ZarnScalableComponentSequencer.cpp.

#include "editor/ZarnLoadSequencerPreset.h"
#include "editor/ZarnMidiExportUi.h"
#include "editor/ZarnSequencer.h"

using PanelSequencerEditor = ZarnSequencer;
using PanelLoadSequencerButton = ZarnLoadSequencerPreset;
using PanelMidiExportLabel = ZarnMidiExportUi;
