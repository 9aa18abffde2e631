// The panel's five colour themes (0 grey, 1 dark, 2 red, 3 blue, 4 green). A theme writes its
// colours into the editor look, which every open editor of the module shares and reads at paint
// time; the icons, logos, labels, the filter-FM bar and the keyboard strip keep colours of their
// own and are recoloured here for this panel only.

#include "editor/ZarnScalableComponent.h"

#include "look/ZarnLookAndFeel.h"

namespace
{
struct Theme
{
    juce::uint32 panel, frame, caption, icons, c113, c117, c118;
};

// Colour ids 105, 106, 107, the icon colour, and ids 113, 117, 118.
constexpr Theme themes[ZarnScalableComponent::numThemes] = {
    {0xff919090, 0xff424141, 0xff333232, 0xff333232, 0xff222222, 0xff000066, 0xff660000},
    {0xff383333, 0xffb2b2b2, 0xffa9a8a8, 0xffb9b8b8, 0xffbbbbbb, 0xff8888ff, 0xffbbbbbb},
    {0xff871714, 0xffb2b2b2, 0xffa9a8a8, 0xffb9b8b8, 0xaa999999, 0xaa999999, 0xaaaa9999},
    {0xff174782, 0xffb2b2b2, 0xffa9a8a8, 0xffb9b8b8, 0xaa999999, 0xaa999999, 0xaaaa9999},
    {0xff34a838, 0xff323131, 0xff232323, 0xff232323, 0xff222222, 0xff000066, 0xff660000},
};

// The logos' neutral tone between two themes: the documents' red becomes it when they are loaded,
// and each theme change passes through it, so no colour of an earlier theme can survive.
const juce::Colour neutralLogoColour(0xaa000000);
} // namespace

void ZarnScalableComponent::setLookAndFeelColours()
{
    auto& look = *ZarnLookAndFeel::singletonHolder.get();

    for (auto* logo : {productLogo.get(), makerLogo.get()})
        if (logo != nullptr)
            logo->replaceColour(findColour(ZarnLookAndFeel::frameColourId), neutralLogoColour);

    // A hand-edited index outside the table used to leave every theme colour unset (a black
    // panel in a fresh module); it is taken round the table instead.
    const int themeIndex = ((colourTheme % numThemes) + numThemes) % numThemes;
    const auto& theme = themes[themeIndex];
    look.setColour(ZarnLookAndFeel::panelColourId, juce::Colour(theme.panel));
    look.setColour(ZarnLookAndFeel::frameColourId, juce::Colour(theme.frame));
    look.setColour(ZarnLookAndFeel::foregroundColourId, juce::Colour(theme.caption));
    for (auto* icon : {browserButton.get(), saveButton.get(), undoButton.get(), redoButton.get()})
        if (icon != nullptr)
            icon->replaceColour(juce::Colour(theme.icons));
    look.setColour(113, juce::Colour(theme.c113));
    look.setColour(117, juce::Colour(theme.c117));
    look.setColour(118, juce::Colour(theme.c118));

    const auto panelColour = findColour(ZarnLookAndFeel::panelColourId);
    const auto frameColour = findColour(ZarnLookAndFeel::frameColourId);
    const auto captionColour = findColour(ZarnLookAndFeel::foregroundColourId);

    fmintensity.fillColour = frameColour;

    for (auto* logo : {productLogo.get(), makerLogo.get()})
        if (logo != nullptr)
            logo->replaceColour(neutralLogoColour, frameColour);

    look.setColour(100, panelColour);
    look.setColour(99, captionColour);
    look.setColour(juce::Label::textColourId, captionColour);
    lfoRateLabel.setColour(juce::Label::outlineColourId, captionColour);
    fineTuneLabel.setColour(juce::Label::outlineColourId, captionColour);
    look.setColour(juce::ComboBox::backgroundColourId, panelColour);
    look.setColour(juce::ComboBox::buttonColourId, captionColour);
    look.setColour(101, captionColour);
    look.setColour(102, panelColour);
    look.setColour(103, captionColour);
    look.setColour(104, juce::Colour(0x00000000));
    look.setColour(110, captionColour);
    look.setColour(112, captionColour);
    look.setColour(114, juce::Colour(0xcc141414));
    look.setColour(115, juce::Colour(0xcc000000));
    look.setColour(116, juce::Colour(0x000a0a0a));

    applyKeyboardStripColours(captionColour, panelColour.darker(0.01f));
    refreshSequencerColours();

    for (auto* child : getChildren())
        child->repaint();
    repaint();
}
