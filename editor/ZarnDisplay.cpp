/*
 * Runs the panel's parameter display: show requests only store an id or ready texts and raise a
 * flag, and the timer tick fetches texts from the processor's parameters, polls the program name
 * and repaints on change. Painting chooses a layout by height, then adds a pixel grid and an inner
 * shadow.
 */
#include "editor/ZarnDisplay.h"

#include "look/StackShadow.h"
#include "processor/Params.h"
#include "processor/ZarnCore.h"

namespace
{
const juce::Colour frameColour(0xff1c1c1e);
const juce::Colour textColour(0xff121212);

juce::Font displayFont(float height)
{
    return juce::Font("Verdana", height, juce::Font::bold).withHorizontalScale(0.9f);
}
} // namespace

ZarnDisplay::ZarnDisplay(ZarnCore* processor) : core(processor)
{
    startTimer(timerPeriodMs);
    setOpaque(true);
    setInterceptsMouseClicks(false, false);
}

ZarnDisplay::~ZarnDisplay()
{
    stopTimer();
}

juce::Colour ZarnDisplay::faceColour()
{
    return juce::Colour(0xff779966).interpolatedWith(frameColour, 0.1f).darker(0.1f);
}

void ZarnDisplay::showParameterValue(juce::String name, juce::String newValueText)
{
    // Clearing the id keeps the timer from replacing these texts, and makes later IfActive updates
    // be ignored.
    shownParameterId = {};
    valueText = newValueText;
    parameterNameText = name + ":";
    needsUpdate = true;
}

void ZarnDisplay::showParameterValue(juce::String parameterId, float value)
{
    shownParameterId = parameterId;
    // Only the value is stored; the texts stay those of the last shown parameter until the next
    // tick.
    pendingValue = value;
    needsUpdate = true;
}

void ZarnDisplay::showParameterValueIfActive(juce::String parameterId, float value)
{
    if (parameterId != shownParameterId)
        return;
    pendingValue = value;
    needsUpdate = true;
}

void ZarnDisplay::timerCallback()
{
    // With no processor, nothing is fetched or repainted.
    if (core == nullptr)
        return;

    if (needsUpdate)
    {
        needsUpdate = false;
        // An empty id means the texts were given directly and are kept as they are.
        if (shownParameterId.isNotEmpty())
        {
            // Every continuous control is bound to a 0..1 parameter, so the slider value is already
            // the normalised value the text function expects.
            if (auto* parameter = core->getParams().getParameter(shownParameterId))
            {
                // An id the registry does not know keeps the previous texts but still repaints.
                valueText = parameter->getText(pendingValue, maximumValueLength);
                parameterNameText = parameter->getName(maximumNameLength) + ":";
            }
        }
        repaint();
    }

    // Polled each tick, since the program name can change without any show request.
    const auto programName = core->getProgramNameInternal();
    if (programName != shownProgramName)
    {
        shownProgramName = programName;
        repaint();
    }
}

void ZarnDisplay::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto face = faceColour();

    g.fillAll(frameColour);
    g.setColour(face);
    g.fillRect(0, 0, w, h);

    g.setColour(textColour);
    if (h >= largeLayoutMinimumHeight)
    {
        g.setFont(displayFont(24.0f));
        g.drawText(shownProgramName, 10, 5, w - 20, 100, juce::Justification::topLeft, true);
        g.setFont(displayFont(18.0f));
        g.drawText(parameterNameText.toUpperCase(), 10, 30, w - 20, 100, juce::Justification::topLeft, true);
        g.setFont(displayFont(26.0f));
        g.drawText(valueText, 10, 45, w - 20, 100, juce::Justification::topRight, true);
    }
    else
    {
        g.setFont(displayFont(18.0f));
        const auto name = parameterNameText.isEmpty() ? shownProgramName : parameterNameText.toUpperCase();
        // The name takes the left 60 %, and the value a right third ending about 10 pixels short
        // of the edge.
        g.drawText(name, 10, 0, (int)(0.6 * w), h, juce::Justification::centredLeft, true);
        g.drawText(valueText, (int)(0.66 * w), 0, (int)(0.33 * w - 10), h, juce::Justification::centredRight,
                   true);
    }

    // A faint pixel grid in the face colour, as on a real liquid-crystal panel.
    g.setColour(face.withAlpha((juce::uint8)0x4c));
    // At alpha 0x4c, about 30 %, on every second row and column, drawn over the text too.
    for (int y = 0; y < h; y += 2)
        g.fillRect(0, y, w, 1);
    for (int x = 0; x < w; x += 2)
        g.fillRect(x, 0, 1, h);

    juce::Path frame;
    frame.addRoundedRectangle(0.0f, 0.0f, (float)w, (float)h, 1.0f);
    // Drawn last, so the inner shadow along the face's edge lies over the text and the grid.
    StackShadow(juce::Colour(0x33000000), {0, 0}, 20, 4).drawInnerShadowForPath(g, frame);
}
