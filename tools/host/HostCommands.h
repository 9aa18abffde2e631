#pragma once

#include <juce_core/juce_core.h>

// The host's commands; each returns the process exit code (0 = success) and prints what it did.
int runInfoCommand(const juce::StringArray& args);
int runRenderCommand(const juce::StringArray& args);
int runRoundTripCommand(const juce::StringArray& args);
int runConformanceCommand(const juce::StringArray& args);
// The editor command's checks and display connection, made before JUCE is initialised.
int prepareEditorCommand(const juce::StringArray& args);
int runEditorCommand(const juce::StringArray& args);
int printUsage();
