#include "processor/ZarnCore.h"

// The framework's VST3 and VST2 clients create every instance through this function and own it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZarnCore();
}
