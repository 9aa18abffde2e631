/*
 * Both constructors only forward to ZarnPropertiesBase, which loads the settings and installs the
 * factory bank.
 */
#include "processor/ZarnProperties.h"

// The base then takes its set-up from the running plugin's folder and embedded bank.
ZarnProperties::ZarnProperties() : ZarnPropertiesBase() {}

ZarnProperties::ZarnProperties(const Setup& setup) : ZarnPropertiesBase(setup) {}
