#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The AAX plug-in ids the processor would report for its main bus configuration. No deliverable
// has an AAX client (and this framework version has no AAX extension hook), so this is a plain
// object that only answers the question.
class ZarnAAXClientExtensions
{
public:
    virtual ~ZarnAAXClientExtensions() = default;

    virtual juce::int32 getPluginIDForMainBusConfig(const juce::AudioChannelSet&,
                                                    const juce::AudioChannelSet&, bool idForAudioSuite) const
    {
        return idForAudioSuite ? 1786339681 /* 'jyaa' */ : 1784897889 /* 'jcaa' */;
    }
};
