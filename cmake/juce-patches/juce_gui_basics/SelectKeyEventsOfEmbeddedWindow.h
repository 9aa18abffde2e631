// JUCE's X11 window as this project patches it (cmake/JuceX11PeerPatch.cmake, cmake/juce-patches/
// juce_linux_Windowing.patch): included by the patched x11/juce_linux_XWindowSystem.cpp inside namespace
// juce, after getAllEventsMask, which it uses.
#pragma once

// Selects the key events of an embedded window, or stops selecting them (juce_linux_Windowing.cpp).
void juce_selectKeyEventsOfEmbeddedWindow(::Window windowH, int styleFlags, bool selected)
{
    auto* display = XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr || windowH == 0)
        return;

    auto mask = getAllEventsMask(styleFlags & ComponentPeer::windowIgnoresMouseClicks);

    if (!selected)
        mask &= ~(KeyPressMask | KeyReleaseMask);

    XWindowSystemUtilities::ScopedXLock xLock;
    X11Symbols::getInstance()->xSelectInput(display, windowH, mask);
}
