/*
 * The editor's dark base look: the constructor fills in a fixed palette of table, list, popup-menu
 * and scroll-bar colours. The overrides draw no button backgrounds or text-editor outlines, give
 * carets, text and backgrounds fixed colours whatever the component, and open combo-box menus as a
 * single column. getFont is static, so browser text can be built without a look object.
 */
#include "look/ZarnLookAndFeelBase.h"

const juce::String ZarnLookAndFeelBase::ZarnDefaultFontName{"default"};

ZarnLookAndFeelBase::ZarnLookAndFeelBase()
{
    using juce::Colour;
    // Colours with a 00 alpha byte (table outline, list outline and background) are fully
    // transparent, so those parts show whatever lies behind them.
    setColour(juce::TableHeaderComponent::highlightColourId, Colour(0xff262323));
    setColour(juce::TableHeaderComponent::textColourId, Colour(0xffaaaaaa));
    setColour(juce::TableHeaderComponent::outlineColourId, Colour(0x00aaaaaa));
    setColour(juce::ListBox::outlineColourId, Colour(0x00aaaaaa));
    setColour(juce::ListBox::backgroundColourId, Colour(0x00ff1212));
    setColour(juce::ListBox::textColourId, Colour(0xffaaaaaa));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, Colour(0xff465e6d));
    setColour(juce::PopupMenu::textColourId, Colour(0xffd5dada));
    setColour(juce::PopupMenu::backgroundColourId, Colour(0xff454545));
    setColour(juce::ScrollBar::backgroundColourId, Colour(0xff434343));
    setColour(juce::ScrollBar::thumbColourId, Colour(0xff242424));
    setColour(juce::ScrollBar::trackColourId, Colour(0xff121212));
}

ZarnLookAndFeelBase::~ZarnLookAndFeelBase() = default;

juce::Font ZarnLookAndFeelBase::getFont(float height, juce::Font::FontStyleFlags, juce::String typefaceName)
{
    // withPointHeight makes `height` a point height, not the pixel height passed to the
    // constructor.
    auto font = juce::Font(typefaceName, height, juce::Font::plain).withPointHeight(height);
    font.setStyleFlags(juce::Font::plain);
    return font;
}

// Draws nothing, so buttons using this look have no background of their own.
void ZarnLookAndFeelBase::drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool,
                                               bool)
{
}

void ZarnLookAndFeelBase::drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) {}

juce::CaretComponent* ZarnLookAndFeelBase::createCaretComponent(juce::Component* keyFocusOwner)
{
    auto* caret = new juce::CaretComponent(keyFocusOwner);
    // Fixed to the same grey as getActualTextColour, whatever colours the focused editor uses.
    caret->setColour(juce::CaretComponent::caretColourId, juce::Colour(0xffaaaaaa));
    return caret;
}

void ZarnLookAndFeelBase::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    // The constructor sets this colour, so the black fallback only shows if that entry is removed
    // again.
    const auto colour = isColourSpecified(juce::PopupMenu::backgroundColourId)
                            ? findColour(juce::PopupMenu::backgroundColourId)
                            : juce::Colours::black;
    g.fillAll(colour);
    juce::ignoreUnused(width, height);
}

juce::Font ZarnLookAndFeelBase::getPopupMenuFont()
{
    // The 14 passed to the constructor is replaced: the result has a point height of 15.
    return juce::Font(juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain)
        .withPointHeight(15.0f);
}

juce::Component*
ZarnLookAndFeelBase::getParentComponentForMenuOptions(const juce::PopupMenu::Options& options)
{
    // Takes the parent from the options as given, with no search for another parent.
    return options.getParentComponent();
}

juce::PopupMenu::Options ZarnLookAndFeelBase::getOptionsForComboBoxPopupMenu(juce::ComboBox& box,
                                                                             juce::Label& label)
{
    // Items are as tall as the combo's label, and the menu is at least as wide as the box, with
    // the current selection highlighted.
    return juce::PopupMenu::Options()
        .withTargetComponent(&box)
        .withInitiallySelectedItem(box.getSelectedId())
        .withMinimumWidth(box.getWidth())
        .withMaximumNumColumns(1)
        .withStandardItemHeight(label.getHeight());
}

void ZarnLookAndFeelBase::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float rotaryStartAngle,
                                           float rotaryEndAngle, juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawRotarySlider(g, x, y, width, height, sliderPosProportional, rotaryStartAngle,
                                           rotaryEndAngle, slider);
}

juce::Colour ZarnLookAndFeelBase::getActualTextColour(juce::Component&)
{
    return juce::Colour(0xffaaaaaa);
}

juce::Colour ZarnLookAndFeelBase::getActualBackgroundColour(juce::Component&)
{
    return juce::Colour(0xff424141);
}
