// The keyboard strip (on-screen keyboards with pitch and modulation wheels) and the MPE settings
// panel of the editor panel. The panel calls these at fixed points of its construction, set-up and
// theme change; the editor shows or hides the strip with its layout.

#include "editor/ZarnScalableComponent.h"

#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

// Constructor: the MPE settings panel is built on the processor's settings and MPE processor, scaled
// to 0.8 and centred on the panel's design area; it is shown and hidden by mpeAreaClicked(), not
// added here.
void ZarnScalableComponent::createMpeSettingsPanel(ZarnCore* processor)
{
    mpeSettingsPanel =
        std::make_unique<PanelMpeSettingsPanel>(processor->getProperties(), processor->getMpeProcessor(),
                                                *this, designWidth, designHeightWithKeyboard);
    mpeSettingsPanel->setTransform(juce::AffineTransform::scale(ZarnMpeSettingsComponent::shownScale));
    mpeSettingsPanel->centreOnParent();
}

// Set-up, last of the panel's controls: the modulation wheel shows (the strip lays out its keys
// beside both wheels), then the strip takes its place along the bottom of the panel; the editor's
// layout then shows or hides it.
void ZarnScalableComponent::initializeKeyboardStrip()
{
    keyboardStrip.modulationWheel.setVisible(true);
    keyboardStrip.setBounds(238, getHeight() - 168, getWidth() - 260, 158);
    addAndMakeVisible(keyboardStrip);
}

// A click on the "MPE" area shows or hides the MPE settings panel. Whether it is open is whether it
// is one of the panel's children: "showing" would also be false while the editor's window is hidden.
void ZarnScalableComponent::mpeAreaClicked()
{
    if (mpeSettingsPanel == nullptr)
        return;
    if (mpeSettingsPanel->getParentComponent() == this)
    {
        mpeSettingsPanel->closeButton->setToggleState(false, juce::dontSendNotification);
        removeChildComponent(mpeSettingsPanel.get());
        return;
    }
    mpeSettingsPanel->setVisible(true);
    addAndMakeVisible(*mpeSettingsPanel);
    mpeSettingsPanel->toFront(false);
    mpeSettingsPanel->updateSettings();
}

// Theme change: the strip and both wheels take the caption colour as accent and the panel colour,
// a shade darker, as background.
void ZarnScalableComponent::applyKeyboardStripColours(juce::Colour accent, juce::Colour background)
{
    keyboardStrip.accentColour = accent;
    keyboardStrip.backgroundColour = background;
    for (auto* wheel : {&keyboardStrip.pitchWheel, &keyboardStrip.modulationWheel})
    {
        wheel->accentColour = accent;
        wheel->backgroundColour = background;
        wheel->repaint();
    }
    keyboardStrip.refreshColours();
    keyboardStrip.repaint();
}
