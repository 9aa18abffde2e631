#pragma once

#include <juce_core/juce_core.h>

// What the slider attachments tell the parameter display. A display shows either a ready pair of
// texts or the parameter with a given id, whose texts it fetches itself; the last operation only
// updates the value while that parameter is the one on show. (The type's spelling is the
// established one across the editor.)
class ZarnDisplayParemterChangedCallback
{
public:
    virtual ~ZarnDisplayParemterChangedCallback() = default;
    virtual void showParameterValue(juce::String name, juce::String valueText) = 0;
    virtual void showParameterValue(juce::String parameterId, float value) = 0;
    virtual void showParameterValueIfActive(juce::String parameterId, float value) = 0;
};
