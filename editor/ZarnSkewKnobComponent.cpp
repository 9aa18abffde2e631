/*
 * Draws the pressure response curve over the inherited knob paint. responseHalf gives half the
 * curve height for a pressure, and paint samples it once per pixel column inside a box sized from
 * the smaller side.
 */
#include "editor/ZarnSkewKnobComponent.h"

#include "editor/MpeColors.h"

#include <algorithm>

ZarnSkewKnobComponent::ZarnSkewKnobComponent(juce::String caption)
    : ZarnMpeSliderComponent(std::move(caption))
{
}

// Below 0.5 the curve bends down and above it bends up, and both ends meet 0.5 at t 1. With s 0
// and t 0.5 the result is 0.125, drawn at a quarter of the box height.
float ZarnSkewKnobComponent::responseHalf(float t, float s) noexcept
{
    if (s <= 0.5f)
        return ((0.5f - s) * t + s) * t;
    return (1.0f - s) * t + (1.0f - (1.0f - t) * (1.0f - t)) * (s - 0.5f);
}

void ZarnSkewKnobComponent::paint(juce::Graphics& g)
{
    ZarnMpeSliderComponent::paint(g);

    const int w = getWidth();
    const float m = (float)std::min(w, getHeight());
    const int left = (int)(((float)w - 0.64f * m) / 2.0f - 2.0f);
    const int top = (int)((float)(w / 2) - 2.0f - 0.32f * m);
    const int size = w - 2 * left;
    const int ch = (int)(0.88f * (float)size);
    if (size <= 0)
        return;

    g.setColour(MpeColors::ButtonBackground);
    g.fillRect(left - 1, top - 1, size + 2, ch + 2);

    const auto s = (float)getValue();
    const float bottom = (float)(top + ch);
    juce::Path curve;
    curve.startNewSubPath((float)left, bottom);
    // The stroke is drawn first; the path is then extended to the bottom right and filled faintly
    // beneath it.
    for (int j = 0; j < size; ++j)
    {
        const float t = (float)j / (float)size;
        curve.lineTo((float)(left + j), bottom - 2.0f * (float)ch * responseHalf(t, s));
    }

    g.setColour(MpeColors::Text);
    g.strokePath(curve,
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    curve.lineTo((float)(left - 1 + size), bottom);
    g.setColour(MpeColors::Text.withAlpha((juce::uint8)0x33));
    g.fillPath(curve);
}
