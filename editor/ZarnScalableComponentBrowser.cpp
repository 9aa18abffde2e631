// The preset browser of the editor panel: created hidden with the panel, opened by the browser
// icon over the whole panel.

#include "editor/ZarnScalableComponent.h"

#include "processor/ZarnCore.h"

// Set-up: the browser exists from the start but is neither visible nor a child of the panel.
void ZarnScalableComponent::createPresetBrowser()
{
    presetBrowser = std::make_unique<PanelPresetBrowser>();
    presetBrowser->setBounds(0, 0, getWidth(), getHeight());
}

// The browser icon was pressed.
void ZarnScalableComponent::browserIconPressed()
{
    if (presetBrowser == nullptr)
        return;
    presetBrowser->setAlwaysOnTop(true);
    presetBrowser->setVisible(true);
    if (presetBrowser->getParentComponent() != this)
        addChildComponent(*presetBrowser);
}
