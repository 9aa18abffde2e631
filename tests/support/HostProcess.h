#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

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

// Both deliverables, each with the name of its format.
const std::vector<std::pair<const char*, juce::File>>& bothFormats();

// Runs the host with the arguments; a crash or a hang (past timeoutMs) gives exitCode -1.
Result run(const juce::StringArray& arguments, int timeoutMs = 120000);

// The same for another program of the build (a crash reports 128 + signal).
Result runProgram(const juce::File& program, const juce::StringArray& arguments, int timeoutMs = 120000);

// The host's editor of the plug-in on the X display, with `home` as HOME (the editor's picture is
// written there), the options, then each step as a "--do". With `programs` PATH holds only that
// folder, so the host finds just the file dialogs put there.
Result runEditorSteps(const juce::String& display, const juce::File& home, const juce::File& plugin,
                      const juce::StringArray& options, const juce::StringArray& steps,
                      const juce::File& programs = {});
} // namespace hostprocess
