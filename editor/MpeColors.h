#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours of the MPE settings panel and its controls.
namespace MpeColors
{
inline const juce::Colour Background{0xff121212};
// Button fills and the skew curve's box.
inline const juce::Colour ButtonBackground{0xff333333};
// Captions, labels, knob tracks and the skew curve.
inline const juce::Colour Text{0xffcccccc};
// The knobs' value arc.
inline const juce::Colour SliderValueColor{0xffcccccc};
} // namespace MpeColors
