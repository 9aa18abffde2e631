#pragma once

#include <juce_core/juce_core.h>

// Runs the project's headless host (quendel-host) on the built deliverables and reads what it
// prints, so that tests see the plug-ins exactly as a host does.
namespace hostprocess
{
struct Result
{
    int exitCode = -1;
    juce::String output;

    // The value of a "key: value" line, or an empty string.
    juce::String value(const juce::String& key) const;
    juce::StringArray linesStartingWith(const juce::String& prefix) const;
};

juce::File hostExecutable();
juce::File builtVst3Bundle();
juce::File builtVst2Library();

// Runs the host with the arguments; a crash or a hang (past timeoutMs) gives exitCode -1.
Result run(const juce::StringArray& arguments, int timeoutMs = 120000);

// The same for another program of the build (a crash reports 128 + signal).
Result runProgram(const juce::File& program, const juce::StringArray& arguments, int timeoutMs = 120000);
} // namespace hostprocess
