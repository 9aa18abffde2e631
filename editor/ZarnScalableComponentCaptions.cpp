// Everything on the panel that is not a control, painted in code under the cached shadows:
// the background, section frames, value scales, captions and symbols.

#include "editor/ZarnScalableComponent.h"

#include "look/ZarnLookAndFeel.h"

void ZarnScalableComponent::drawText(juce::Graphics& g)
{
    const auto background = findColour(ZarnLookAndFeel::panelColourId);
    const auto darker = background.darker(0.1f);
    const auto brighter = background.brighter(0.06f);

    backgroundGradient = juce::ColourGradient(darker, 100.0f, 50.0f, darker, (float)getWidth() - 200.0f,
                                              (float)getHeight() - 50.0f, false);
    backgroundGradient.addColour(0.5, brighter);
    g.setGradientFill(backgroundGradient);
    g.fillAll();
}
