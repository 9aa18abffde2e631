/*
 * Sets the browser's colours over the base look when constructed and overrides a few drawing
 * hooks. Button backgrounds and text editor outlines draw nothing, and popup menus keep the base
 * background but use a bold font. Table headers draw a flat column with an optional sort arrow,
 * and two fixed colours answer the text and background queries.
 */
#include "look/ZarnBrowserLookAndFeel.h"

ZarnBrowserLookAndFeel::ZarnBrowserLookAndFeel()
{
    using juce::Colour;
    setColour(juce::TableHeaderComponent::highlightColourId, Colour(0xff242424));
    setColour(juce::TableHeaderComponent::textColourId, Colour(0xffcccccc));
    // Alpha 0 here, as in the list and text editor backgrounds, makes those parts draw invisibly,
    // so whatever lies behind shows through.
    setColour(juce::TableHeaderComponent::outlineColourId, Colour(0x00aaaaaa));
    setColour(juce::TableHeaderComponent::backgroundColourId, Colour(0xff181818));
    setColour(juce::ListBox::outlineColourId, Colour(0x00aaaaaa));
    setColour(juce::ListBox::backgroundColourId, Colour(0x00ff1212));
    setColour(juce::ListBox::textColourId, Colour(0xffcccccc));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, Colour(0xff465e6d));
    setColour(juce::PopupMenu::textColourId, Colour(0xffcccccc));
    setColour(juce::PopupMenu::backgroundColourId, Colour(0xff181818));
    setColour(juce::ScrollBar::backgroundColourId, Colour(0xff434343));
    setColour(juce::ScrollBar::thumbColourId, Colour(0xff242424));
    setColour(juce::ScrollBar::trackColourId, Colour(0xff121212));
    setColour(juce::Label::textColourId, Colour(0xffcccccc));
    setColour(juce::TextEditor::backgroundColourId, Colour(0x00000000));
    setColour(juce::TextEditor::textColourId, Colour(0xffcccccc));
    setColour(juce::TextEditor::highlightColourId, Colour(0xff303030));
    setColour(juce::TextEditor::highlightedTextColourId, Colour(0xffcccccc));
    setColour(juce::TextEditor::focusedOutlineColourId, Colour(0x22aaaaaa));
}

ZarnBrowserLookAndFeel::~ZarnBrowserLookAndFeel() = default;

// Empty, so a framework button drawn through this look gets no background from it.
void ZarnBrowserLookAndFeel::drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool,
                                                  bool)
{
}

void ZarnBrowserLookAndFeel::drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) {}

void ZarnBrowserLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    ZarnLookAndFeelBase::drawPopupMenuBackground(g, width, height);
}

juce::Font ZarnBrowserLookAndFeel::getPopupMenuFont()
{
    auto font = ZarnLookAndFeelBase::getPopupMenuFont();
    // Adds bold to whatever style flags the base font already has, keeping its name and height.
    font.setStyleFlags(font.getStyleFlags() | juce::Font::bold);
    return font;
}

void ZarnBrowserLookAndFeel::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                                                   const juce::String& columnName, int, int width, int height,
                                                   bool, bool, int columnFlags)
{
    g.setColour(header.findColour(juce::TableHeaderComponent::backgroundColourId));
    g.fillRect(0, 0, width, height);

    // Text and arrow share a band inset 20 pixels on each side; jmax keeps its width at 0 for
    // columns narrower than 40.
    juce::Rectangle<int> area(20, 0, juce::jmax(0, width - 40), juce::jmax(0, height));

    // Unlike the editor's header, the sort arrow takes the text colour.
    g.setColour(header.findColour(juce::TableHeaderComponent::textColourId));

    if ((columnFlags &
         (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0)
    {
        // The arrow takes a strip half the header height wide from the band's right, or the whole
        // band if it is narrower, then shrinks it by 2 on each side. For a 24-pixel header that is
        // 12 by 24 reduced to 8 by 20, so the triangle, kept in proportion, is 8 wide and 6.4
        // tall.
        const auto arrowArea = area.removeFromRight(juce::jmin(height / 2, area.getWidth())).reduced(2);
        juce::Path arrow;
        const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
        // The apex is above the base line for forwards (y -0.8) and below it for backwards. The
        // fitting transform only moves and scales the triangle, so the direction holds.
        arrow.addTriangle(0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        g.fillPath(arrow, arrow.getTransformToScaleToFit(arrowArea.toFloat(), true));
    }

    // The font height is 46 % of the header height, taken through the base look's getFont with its
    // default face name.
    g.setFont(getFont(0.46f * (float)height, juce::Font::plain, ZarnDefaultFontName));
    g.drawFittedText(columnName, area, juce::Justification::centredLeft, 1);
}

juce::Colour ZarnBrowserLookAndFeel::getActualTextColour(juce::Component&)
{
    // Fixed colours, whichever component asks; the argument is not looked at.
    return juce::Colour(0xffaaaaaa);
}

juce::Colour ZarnBrowserLookAndFeel::getActualBackgroundColour(juce::Component&)
{
    return juce::Colour(0xff424141);
}
