/*
 * Takes the command name from the first argument and runs the matching command, printing usage
 * when there is none or it is unknown.
 */
#include "HostCommands.h"

#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    // Showing an editor needs the display prepared before JUCE first connects to it.
    if (args[0] == "editor")
        if (const auto exitCode = prepareEditorCommand(args); exitCode != 0)
            return exitCode;

    // JUCE connects to the display here, so this comes after prepareEditorCommand; it lives until
    // main returns, through every command.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (args.isEmpty())
        return printUsage();

    const auto command = args[0];
    if (command == "info")
        return runInfoCommand(args);
    if (command == "render")
        return runRenderCommand(args);
    if (command == "conformance")
        return runConformanceCommand(args);
    if (command == "roundtrip")
        return runRoundTripCommand(args);
    if (command == "editor")
        return runEditorCommand(args);
    return printUsage();
}
