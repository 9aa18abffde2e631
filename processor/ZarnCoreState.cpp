#include "processor/ZarnCore.h"

// Placeholder state and preset members; replaced by the preset document reader and writer.
void ZarnCore::getStateInformation(juce::MemoryBlock&) {}
void ZarnCore::setStateInformation(const void*, int) {}
void ZarnCore::getCurrentProgramStateInformation(juce::MemoryBlock&) {}
void ZarnCore::setCurrentProgramStateInformation(const void*, int) {}
juce::String ZarnCore::getCurrentProgramStateInformationAsXml(juce::String) { return {}; }
void ZarnCore::setStateInformationFromXml(const juce::XmlElement&, bool) {}
void ZarnCore::loadPreset(juce::String) {}
void ZarnCore::loadPresetByFile(juce::File, bool, bool) {}
juce::String ZarnCore::getDefaultPresetDirectory() { return {}; }
