#pragma once

#include <juce_core/juce_core.h>

class MtsClient;

// The panel's microtuning status line and the pieces it is made of.
namespace TuningStatus
{
// A scale name as a tuning master hands it over: UTF-8 text (plain ASCII is UTF-8 too). Bytes that
// are not valid UTF-8 are read one by one as Latin-1, so no name can break the text; a missing name
// reads as empty. At most maxNameBytes bytes are read, whatever the master sends.
juce::String scaleNameFromBytes(const char* bytes);
constexpr int maxNameBytes = 256;

// "MTS server connected: <scale>" or "MTS server not connected!" while MTS-ESP tuning is on;
// otherwise the loaded tuning's name, or "Microtuning Disabled" when there is none, behind
// "Could not read <file>; " after a tuning file that could not be read (`unreadFile`).
// `client` may be null (no client registered).
juce::String text(bool mtsActive, const MtsClient* client, const juce::String& tuningName,
                  const juce::String& unreadFile = {});
} // namespace TuningStatus
