#pragma once

#include "processor/ZarnPropertiesBase.h"

// The settings object of a processor. The two MIDI switches it carries live in the base, where
// every save and merge keeps them in step with the settings file.
class ZarnProperties : public ZarnPropertiesBase
{
public:
    ZarnProperties();
    explicit ZarnProperties(const Setup& setup);
    ~ZarnProperties() override = default;
};
