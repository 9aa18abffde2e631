#pragma once

#include "look/ZarnLookAndFeelBase.h"

// The preset browser's look: the base look's colours overwritten with the browser's darker ones.
// The browser panel holds one as a member and sets it as its own look.
class ZarnBrowserLookAndFeel : public ZarnLookAndFeelBase
{
public:
    ZarnBrowserLookAndFeel();
    ~ZarnBrowserLookAndFeel() override;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawTableHeaderColumn(juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                               int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                               int columnFlags) override;

    juce::Colour getActualTextColour(juce::Component& component) override;
    juce::Colour getActualBackgroundColour(juce::Component& component) override;

private:
    JUCE_DECLARE_NON_COPYABLE(ZarnBrowserLookAndFeel)
};
