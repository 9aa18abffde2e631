/*
 * Draws the whole face in paint: a rounded fill mixed from the theme colours, the selected item's
 * text and a down arrow. textArea and arrowPath are static, so the same geometry is available for
 * any size without a component.
 */
#include "look/ZarnComboBox.h"

#include "look/ZarnLookAndFeel.h"

ZarnComboBox::ZarnComboBox() : juce::ComboBox(juce::String()) {}

ZarnComboBox::ZarnComboBox(const juce::String& componentName) : juce::ComboBox(componentName) {}

ZarnComboBox::~ZarnComboBox() = default;

juce::Rectangle<float> ZarnComboBox::textArea(float width, float height)
{
    // The right two thirds of the height are left for the arrow, and the width is cut to whole
    // pixels. A 90 by 18 box gives text starting at x 4 and 78 wide.
    return {4.0f, 0.0f, (float)(int)(width - 0.6666667f * height), height};
}

juce::Path ZarnComboBox::arrowPath(float width, float height)
{
    const float e = width - 0.6666667f * height;
    juce::Path arrow;
    // With width 90 and height 18, e is 78. The arrow's base runs at y 6 from x 81 to 87, and its
    // tip is at (84, 12).
    arrow.addTriangle(e + 0.16666667f * height, 0.3333333f * height, width - 0.16666667f * height,
                      0.3333333f * height, e + 0.33333334f * height, 0.6666666f * height);
    return arrow;
}

void ZarnComboBox::paint(juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto panel = findColour(ZarnLookAndFeel::panelColourId);
    const auto foreground = findColour(ZarnLookAndFeel::foregroundColourId);

    g.setColour(panel.interpolatedWith(foreground, 0.25f));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 4.0f);

    g.setColour(foreground);
    g.setFont(juce::Font("Verdana", 12.0f, juce::Font::bold).withHorizontalScale(0.8f));

    const int selected = getSelectedItemIndex();
    // With no selection (index -1) the text is empty, but the box and arrow are still drawn.
    const auto text = selected >= 0 ? getItemText(selected) : juce::String();
    g.drawText(text, textArea(w, h), juce::Justification::centred, false);

    g.fillPath(arrowPath(w, h));
}
