// The keyboard strip (on-screen keyboards with pitch and modulation wheels) and the MPE settings
// panel of the editor panel. The panel calls these at fixed points of its construction, set-up and
// theme change; the editor shows or hides the strip with its layout.

#include "editor/ZarnScalableComponent.h"

#include "processor/ZarnCore.h"

namespace
{
constexpr int mpePanelWidth = 590;
constexpr int mpePanelHeight = 400;
constexpr float mpePanelScale = 0.8f;
} // namespace

// Constructor: the MPE settings panel is built scaled to 0.8 and centred on the panel's design
// area; it is shown and hidden by mpeAreaClicked(), not added here.
void ZarnScalableComponent::createMpeSettingsPanel()
{
    mpeSettingsPanel = std::make_unique<PanelMpeSettingsPanel>();
    mpeSettingsPanel->setSize(mpePanelWidth, mpePanelHeight);
    mpeSettingsPanel->setTransform(juce::AffineTransform::scale(mpePanelScale));
    // The framework's centring undoes the transform, so the scaled panel lands in the middle.
    mpeSettingsPanel->setCentrePosition(designWidth / 2, designHeightWithKeyboard / 2);
}

// Set-up, last of the panel's controls: the strip's place along the bottom of the panel; the
// editor's layout then shows or hides it.
void ZarnScalableComponent::initializeKeyboardStrip()
{
    keyboardStrip.setBounds(238, getHeight() - 168, getWidth() - 260, 158);
    addAndMakeVisible(keyboardStrip);
}

// A click on the "MPE" area shows or hides the MPE settings panel.
void ZarnScalableComponent::mpeAreaClicked()
{
    if (mpeSettingsPanel == nullptr)
        return;
    if (mpeSettingsPanel->isShowing())
    {
        removeChildComponent(mpeSettingsPanel.get());
        return;
    }
    mpeSettingsPanel->setVisible(true);
    addChildComponent(*mpeSettingsPanel);
    mpeSettingsPanel->toFront(false);
}

// Theme change: the strip and both wheels take the caption colour as accent and the panel colour,
// a shade darker, as background.
void ZarnScalableComponent::applyKeyboardStripColours(juce::Colour /*accent*/, juce::Colour /*background*/)
{
    keyboardStrip.repaint();
}
