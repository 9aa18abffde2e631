/*
 * Builds three drawables from one parsed SVG, adds them as child components and recolours their
 * black to the off, on and hover colours. updateVisibility alone decides which drawables show, and
 * construction, every mouse handler and buttonStateChanged call it. resized lays each drawable
 * over the whole button, centred and scaled to fit. The stored colours are what later
 * replaceColour calls search for, so they must match what the drawables currently hold.
 */
#include "look/ZarnIconButtonComponent.h"

namespace
{
std::unique_ptr<juce::Drawable> drawableFrom(const juce::XmlElement* svg)
{
    // A failed parse gives null and therefore no drawable, which is why every later use checks for
    // null.
    if (svg == nullptr)
        return {};
    return juce::Drawable::createFromSVG(*svg);
}
} // namespace

ZarnIconButtonComponent::ZarnIconButtonComponent(const juce::String& svgText, juce::Colour newOnColour,
                                                 juce::Colour newOffColour, bool isMomentary)
    : ZarnButton(juce::String(), isMomentary)
{
    // The SVG is parsed once, and each drawableFrom call builds a separate drawable from the same
    // element, so the three can be recoloured independently.
    const auto svg = juce::XmlDocument::parse(svgText);

    offImage = drawableFrom(svg.get());
    onImage = drawableFrom(svg.get());
    hoverImage = drawableFrom(svg.get());

    for (auto* image : {offImage.get(), onImage.get(), hoverImage.get()})
        if (image != nullptr)
            addAndMakeVisible(image);

    const auto black = juce::Colour(0xff000000);
    // The hover colour is the on colour brightened, not the off colour.
    const auto brightOn = newOnColour.brighter(0.4f);
    if (offImage != nullptr)
        offImage->replaceColour(black, newOffColour);
    if (onImage != nullptr)
        onImage->replaceColour(black, newOnColour);
    if (hoverImage != nullptr)
        hoverImage->replaceColour(black, brightOn);

    offColour = newOffColour;
    onColour = newOnColour;
    hoverColour = brightOn;

    // Fully transparent, so paintButton draws nothing under the icon until a colour is set.
    backgroundColour = juce::Colour(0x00ffffff);
    mouseOver = false;
    updateVisibility();
}

ZarnIconButtonComponent::~ZarnIconButtonComponent() = default;

void ZarnIconButtonComponent::replaceColour(juce::Colour newColour)
{
    // Colours are swapped by value, so each drawable must still hold its stored colour. After this
    // call, on and hover derive from the new colour, not from the on colour given to the
    // constructor.
    if (newColour == offColour)
        return;

    const auto darker = newColour.darker(0.4f);
    const auto brighter = newColour.brighter(0.4f);

    if (offImage != nullptr)
        offImage->replaceColour(offColour, newColour);
    if (onImage != nullptr)
        onImage->replaceColour(onColour, darker);
    if (hoverImage != nullptr)
        hoverImage->replaceColour(hoverColour, brighter);

    offColour = newColour;
    onColour = darker;
    hoverColour = brighter;
    repaint();
}

void ZarnIconButtonComponent::updateVisibility()
{
    for (auto* image : {offImage.get(), onImage.get(), hoverImage.get()})
        if (image != nullptr)
            image->setVisible(false);

    const bool on = getToggleState();

    // The hover drawable was added last, so it sits over the off drawable that is shown with it.
    if (hoverImage != nullptr && mouseOver && isEnabled() && !on)
        hoverImage->setVisible(true);

    if (auto* shown = on ? onImage.get() : offImage.get())
        shown->setVisible(true);

    repaint();
}

void ZarnIconButtonComponent::setBackgroundColour(juce::Colour colour)
{
    backgroundColour = colour;
}

void ZarnIconButtonComponent::mouseEnter(const juce::MouseEvent&)
{
    mouseOver = true;
    updateVisibility();
}

void ZarnIconButtonComponent::mouseExit(const juce::MouseEvent&)
{
    mouseOver = false;
    updateVisibility();
}

void ZarnIconButtonComponent::mouseDown(const juce::MouseEvent& e)
{
    // Clearing mouseOver hides the hover drawable for the press; it returns only at the next
    // mouseEnter.
    mouseOver = false;
    updateVisibility();
    ZarnButton::mouseDown(e);
}

void ZarnIconButtonComponent::mouseUp(const juce::MouseEvent& e)
{
    // This runs before the base handler changes the toggle state, so the drawables chosen here
    // still follow the old state.
    updateVisibility();
    ZarnButton::mouseUp(e);
}

// Empty: enabling or disabling does not call updateVisibility, so the hover drawable follows
// isEnabled only at the next mouse or state change.
void ZarnIconButtonComponent::enablementChanged() {}

void ZarnIconButtonComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const juce::RectanglePlacement centred(juce::RectanglePlacement::centred);

    for (auto* image : {offImage.get(), onImage.get(), hoverImage.get()})
    {
        if (image == nullptr)
            continue;
        image->setBounds(0, 0, w, h);
        // For a zero width or height the fit is skipped, and the drawable keeps its previous
        // transform.
        if (w > 0 && h > 0)
            image->setTransform(centred.getTransformToFit(
                image->getDrawableBounds(), juce::Rectangle<float>(0.0f, 0.0f, (float)w, (float)h)));
    }
}

void ZarnIconButtonComponent::paintButton(juce::Graphics& g, bool, bool)
{
    // A fully transparent background draws nothing. Otherwise it is brightened by 0.1 while the
    // pointer is over an enabled button.
    if (backgroundColour.getAlpha() == 0)
        return;

    g.setColour(mouseOver && isEnabled() ? backgroundColour.brighter(0.1f) : backgroundColour);
    g.fillRect(getLocalBounds());
}

void ZarnIconButtonComponent::buttonStateChanged()
{
    updateVisibility();
}
