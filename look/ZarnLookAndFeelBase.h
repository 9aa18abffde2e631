#pragma once

#include "look/IZarnLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The dark base look that the preset browser's look builds on, and the font factory every text of
// the browser, its dialog, the MPE panel and ZarnButton goes through.
class ZarnLookAndFeelBase : public juce::LookAndFeel_V4, public IZarnLookAndFeel
{
public:
    // Typeface name of every font made by getFont; the editor look maps it to DejaVu Sans.
    static const juce::String ZarnDefaultFontName;

    ZarnLookAndFeelBase();
    ~ZarnLookAndFeelBase() override;

    // A plain font of the given typeface name whose point height is `height`. The style argument is
    // accepted for the callers' convenience and deliberately ignored: the result is always plain.
    static juce::Font getFont(float height, juce::Font::FontStyleFlags style, juce::String typefaceName);

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override;
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    juce::Component* getParentComponentForMenuOptions(const juce::PopupMenu::Options& options) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    juce::Colour getActualTextColour(juce::Component& component) override;
    juce::Colour getActualBackgroundColour(juce::Component& component) override;

private:
    JUCE_DECLARE_NON_COPYABLE(ZarnLookAndFeelBase)
};

// The name the browser code uses for the default font name, as a free constant.
inline const juce::String& ZarnDefaultFontName = ZarnLookAndFeelBase::ZarnDefaultFontName;
