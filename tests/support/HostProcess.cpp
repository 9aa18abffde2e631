/*
 * Finds the host program and both built plug-in formats in the build folder and runs them as child
 * processes. The combined standard output and error are collected together with the exit code.
 * runProgram is the single launcher: run and runEditorSteps only build their command lines for it.
 * Result's helpers then pick lines out of the collected output.
 */
#include "support/HostProcess.h"
#include "support/TestPaths.h"

namespace hostprocess
{
juce::String Result::value(const juce::String& key) const
{
    // The first line starting with the key and ": " wins. For "rate: 48000" and key "rate", the
    // result is "48000".
    for (const auto& line : juce::StringArray::fromLines(output))
        if (line.startsWith(key + ": "))
            return line.fromFirstOccurrenceOf(": ", false, false).trim();
    return {};
}

juce::StringArray Result::linesStartingWith(const juce::String& prefix) const
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines(output))
        if (line.startsWith(prefix))
            lines.add(line);
    return lines;
}

juce::File hostExecutable()
{
    return testpaths::buildFolder().getChildFile("tools/host/quendel-host");
}

juce::File builtVst3Bundle()
{
    return testpaths::buildFolder().getChildFile("plugin/quendel_artefacts/Release/VST3/ZARN-Quendel-7.vst3");
}

juce::File builtVst2Library()
{
    return testpaths::buildFolder().getChildFile("plugin/quendel_artefacts/Release/VST/libZARN-Quendel-7.so");
}

const std::vector<std::pair<const char*, juce::File>>& bothFormats()
{
    // Built once, on the first call.
    static const std::vector<std::pair<const char*, juce::File>> list{{"VST3", builtVst3Bundle()},
                                                                      {"VST2", builtVst2Library()}};
    return list;
}

Result run(const juce::StringArray& arguments, int timeoutMs)
{
    return runProgram(hostExecutable(), arguments, timeoutMs);
}

Result runProgram(const juce::File& program, const juce::StringArray& arguments, int timeoutMs)
{
    // Through a shell, so that a host killed by a signal reports 128 + signal instead of looking
    // like a clean exit.
    juce::StringArray command{"/bin/sh", "-c", "\"$0\" \"$@\"; exit $?"};
    // The program's path becomes the script's $0 and the arguments its $@, so each stays one word
    // even when it contains spaces.
    command.add(program.getFullPathName());
    command.addArray(arguments);

    Result result;
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    result.output = process.readAllProcessOutput();
    // After a timeout or a failed start, exitCode keeps its default of -1.
    if (!process.waitForProcessToFinish(timeoutMs))
    {
        process.kill();
        return result;
    }
    result.exitCode = (int)process.getExitCode();
    return result;
}

Result runEditorSteps(const juce::String& display, const juce::File& home, const juce::File& plugin,
                      const juce::StringArray& options, const juce::StringArray& steps,
                      const juce::File& programs)
{
    // /usr/bin/env takes the leading NAME=value words as environment settings and runs the rest as
    // the command.
    juce::StringArray arguments{"DISPLAY=" + display, "HOME=" + home.getFullPathName()};
    if (programs != juce::File())
        arguments.add("PATH=" + programs.getFullPathName());
    arguments.addArray({hostExecutable().getFullPathName(), "editor", plugin.getFullPathName(), "--out",
                        home.getChildFile("editor.png").getFullPathName()});
    arguments.addArray(options);
    for (const auto& step : steps)
        arguments.addArray({"--do", step});
    return runProgram(juce::File("/usr/bin/env"), arguments);
}
} // namespace hostprocess
