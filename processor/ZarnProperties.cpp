#include "processor/ZarnProperties.h"

ZarnProperties::ZarnProperties() : ZarnPropertiesBase()
{
    readMidiSwitches();
}

ZarnProperties::ZarnProperties(const Setup& setup) : ZarnPropertiesBase(setup)
{
    readMidiSwitches();
}

void ZarnProperties::readMidiSwitches()
{
    auto* settings = getUserSettings();
    midiProgramChangeDisabled = settings->containsKey("midiprogramchangedisabled")
                                && settings->getValue("midiprogramchangedisabled").equalsIgnoreCase("true");
    midiOutputDisabled = settings->containsKey("midioutputdisabled") && settings->getBoolValue("midioutputdisabled");
}
