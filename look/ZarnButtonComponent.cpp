#include "look/ZarnButtonComponent.h"

#include "look/ComponentImageCache.h"
#include "look/ZarnLookAndFeel.h"

namespace
{
// The button's look is kept as an image, so a frame that repaints it (a parameter's automation
// repaints the panel around it) copies pixels instead of filling the rounded shape and laying out
// the caption again. The theme colours live in the shared look, whose changes no component hears
// of, and the caption is a plain member: the image is drawn again whenever what it shows differs
// from what it was drawn with.
class ButtonImageCache : public ComponentImageCache
{
public:
    explicit ButtonImageCache(ZarnButtonComponent& b) : ComponentImageCache(b), button(b) {}

    void paint(juce::Graphics& g) override
    {
        const auto panel = button.findColour(ZarnLookAndFeel::panelColourId);
        const auto foreground = button.findColour(ZarnLookAndFeel::foregroundColourId);
        if (panel != drawnPanel || foreground != drawnForeground || button.caption != drawnCaption ||
            button.invisible != drawnInvisible)
        {
            invalidateAll();
            drawnPanel = panel;
            drawnForeground = foreground;
            drawnCaption = button.caption;
            drawnInvisible = button.invisible;
        }
        ComponentImageCache::paint(g);
    }

private:
    ZarnButtonComponent& button;
    juce::Colour drawnPanel, drawnForeground;
    juce::String drawnCaption;
    bool drawnInvisible = false;
};
} // namespace

// Painted clipped to its bounds, as components are by default: unclipped, each rounded shape would
// be rasterised across every area the window repaints in that frame, not just the button's own.
ZarnButtonComponent::ZarnButtonComponent() : juce::Button(juce::String())
{
    setCachedComponentImage(new ButtonImageCache(*this));
}

ZarnButtonComponent::~ZarnButtonComponent() = default;

void ZarnButtonComponent::initialize(const juce::String& text, int isMomentary, bool)
{
    caption = text;
    momentary = isMomentary != 0;
    setClickingTogglesState(true);
    setWantsKeyboardFocus(false);
}

void ZarnButtonComponent::mouseDown(const juce::MouseEvent& e)
{
    if (!momentary)
    {
        juce::Button::mouseDown(e);
        return;
    }
    setToggleState(true, juce::sendNotificationSync);
    repaint();
}

void ZarnButtonComponent::mouseUp(const juce::MouseEvent& e)
{
    if (!momentary)
    {
        juce::Button::mouseUp(e);
        return;
    }
    setToggleState(false, juce::sendNotificationSync);
    repaint();
}

void ZarnButtonComponent::paintButton(juce::Graphics& g, bool, bool)
{
    if (invisible)
        return;
    const auto panel = findColour(ZarnLookAndFeel::panelColourId);
    const auto foreground = findColour(ZarnLookAndFeel::foregroundColourId);
    const bool on = getToggleState();

    auto fill = foreground.interpolatedWith(panel, 0.75f);
    if (on)
        fill = fill.interpolatedWith(foreground, 0.6f);

    g.setColour(fill);
    g.fillRoundedRectangle(0.0f, 0.0f, (float)getWidth(), (float)getHeight(), 4.0f);

    g.setColour(on ? panel : foreground);
    g.setFont(juce::Font("Verdana", 12.0f, juce::Font::bold).withHorizontalScale(0.8f));
    g.drawText(caption, getLocalBounds(), juce::Justification::centred, true);
}
