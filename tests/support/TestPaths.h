#pragma once

#include <juce_core/juce_core.h>

// Where the tests find their data and the build's outputs. The folders live in one generated source
// of the test support, not in every test's compile flags: a clone at another path then compiles the
// tests with the same flags, and the compiler cache serves them.
namespace testpaths
{
// tests/data of the source tree.
juce::File dataFolder();
// The build folder the tests belong to (the host, the deliverables, test-output/).
juce::File buildFolder();
// A new, empty folder of this test process's own, named after `name`: it lies in the temporary
// home the process was given, so test processes running at once (of this build or of another)
// never share one, and it goes with that home.
juce::File freshFolder(const juce::String& name);
} // namespace testpaths
