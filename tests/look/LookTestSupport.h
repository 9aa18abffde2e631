#pragma once

#include "look/ZarnLookAndFeel.h"

// The editor installs its look as the framework's default; drawing tests do the same so that every
// font resolves to the embedded faces and images do not depend on the machine's fonts.
inline ZarnLookAndFeel& installEditorLook()
{
    auto* look = ZarnLookAndFeel::singletonHolder.get();
    if (&juce::LookAndFeel::getDefaultLookAndFeel() != look)
        look->makeDefault();
    return *look;
}
