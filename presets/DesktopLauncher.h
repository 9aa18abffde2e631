#pragma once

#include <juce_core/juce_core.h>

// Starts desktop helper programs (the file manager through "xdg-open") from inside a host.
namespace DesktopLauncher
{
// Runs the program arguments[0] (looked up on PATH) with the remaining arguments as they are: no
// shell sees them, so quotes, "$" or backticks in a path are just characters. The program is
// started detached (a grandchild of the host that init adopts), so it leaves no zombie behind and
// outlives nothing of ours. True when the program could be started.
bool launchDetached(const juce::StringArray& arguments);
} // namespace DesktopLauncher
