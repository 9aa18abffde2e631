#pragma once

// The sequencer's members of the editor panel: the step editor, its "LOAD" button and the MIDI
// drag-out label. Until their classes exist the panel holds stand-ins of these types; the code
// that builds, sets up and drives them is in ZarnScalableComponentSequencer.cpp.

#include "look/ZarnButtonComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

using PanelSequencerEditor = juce::Component;
using PanelLoadSequencerButton = ZarnButtonComponent;
using PanelMidiExportLabel = juce::Component;
