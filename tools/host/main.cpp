#include "HostCommands.h"
#include "X11Display.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    // Showing an editor needs the display prepared before JUCE first connects to it.
    if (args[0] == "editor")
    {
        juce::String error;
        if (! x11::open(error))
        {
            std::cerr << "error: " << error << std::endl;
            return 1;
        }
    }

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
